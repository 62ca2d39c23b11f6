/*
 * Prints matrices to a stream on a single line, both operators sharing one row writer. Values must
 * be packed row by row; number formatting is the stream's own, so a 3 by 3 identity normally reads
 * ((1,0,0), (0,1,0), (0,0,1)).
 */
#include <Orvex/Matrix.h>

#include <ostream>

namespace Orvex {

namespace {

// "((a,b,c), (d,e,f), ...)" with one group per row.
std::ostream& WriteRows(std::ostream& out, const float* values, int rows, int columns) {
  out << '(';
  for (int r = 0; r < rows; ++r) {
    out << (r == 0 ? "(" : ", (");
    for (int c = 0; c < columns; ++c) {
      if (c > 0) out << ',';
      out << values[columns * r + c];
    }
    out << ')';
  }
  return out << ')';
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Matrix33f& matrix) {
  return WriteRows(out, matrix.m, 3, 3);
}

std::ostream& operator<<(std::ostream& out, const Matrix44f& matrix) {
  return WriteRows(out, matrix.m, 4, 4);
}

}  // namespace Orvex
