#include <string>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Matrix.h>
#include <Orvex/StringFormat.h>

namespace Orvex {

void ReportMatrixIndexOutside(const char* name, int rows, int columns) {
  const std::string message = FormatString("%s row or column index is outside the %d x %d matrix", name, rows, columns);
  ORVEX_ASSERT_MSG(false, message.c_str());
}

float& MatrixElementOutside() {
  // One per thread, so that concurrent bad writes do not race.
  thread_local float element = 0.0f;
  element = 0.0f;
  return element;
}

}  // namespace Orvex
