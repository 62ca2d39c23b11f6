/*
 * Pins down the two text forms of the matrix types: the one-line stream form and the tagged,
 * tab-indented form written to a C FILE. The file cases go through FileForm, which writes to a
 * temporary file and hands its bytes back for exact comparison. A null file must be refused by
 * both the writer and the reader.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include <Orvex/Matrix.h>

using namespace Orvex;

namespace {

template <typename M>
std::string FileForm(const M& matrix, int indent, bool* written = nullptr) {
  FILE* file = tmpfile();
  const bool ok = matrix.WriteToFile(file, indent);
  if (written) *written = ok;
  std::string text;
  // Writing leaves the position at the end, so without the rewind the loop would read nothing.
  rewind(file);
  for (int c; (c = fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  fclose(file);
  return text;
}

}  // namespace

TEST(MatrixText, StreamForms) {
  auto text = [](const auto& m) {
    std::ostringstream out;
    out << m;
    return out.str();
  };
  EXPECT_EQ(text(Matrix33f()), "((1,0,0), (0,1,0), (0,0,1))");
  EXPECT_EQ(text(Matrix33f(0.5f, -2, 3, 4, 5, 6, 7, 8, 1e-7f)), "((0.5,-2,3), (4,5,6), (7,8,1e-07))");
  EXPECT_EQ(text(Matrix44f()), "((1,0,0,0), (0,1,0,0), (0,0,1,0), (0,0,0,1))");
  std::stringstream stream;
  // Calling str() on the result compiles only because the operator returns the string stream's own
  // type, not a plain std::ostream.
  EXPECT_EQ((stream << Matrix44f(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.25f)).str(),
            "((1,2,3,4), (5,6,7,8), (9,10,11,12), (13,14,15,16.25))");
}

TEST(MatrixText, FileFormWithIndent) {
  bool written = false;
  EXPECT_EQ(FileForm(Matrix33f(1, 2.5f, 3, 4, 5, 6, 7, 8, -9), 2, &written),
            "\t\t<Matrix33f>\n"
            "\t\t\t1 2.5 3\n"
            "\t\t\t4 5 6\n"
            "\t\t\t7 8 -9\n"
            "\t\t</Matrix33f>\n");
  EXPECT_TRUE(written);
  // The twelve numbers form four rows of three; the written form adds a fourth column of 0, 0, 0,
  // 1.
  EXPECT_EQ(FileForm(Matrix34f(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0.125f), 0),
            "<Matrix34f>\n"
            "\t1 2 3 0\n"
            "\t4 5 6 0\n"
            "\t7 8 9 0\n"
            "\t10 11 0.125 1\n"
            "</Matrix34f>\n");

  // The indent is bounded to 0 to 511 tabs.
  struct Case {
    int indent, tabs;
  };
  const Case cases[] = {{-4, 0}, {1, 1}, {511, 511}, {100000, 511}};
  for (const Case& c : cases) {
    const std::string text = FileForm(Matrix33f(), c.indent);
    const std::string tabs(static_cast<size_t>(c.tabs), '\t');
    EXPECT_EQ(text.substr(0, text.find('<')), tabs) << c.indent;
    // The text ends in a line feed, so the search starts one character before it and finds the
    // line feed ahead of the closing tag.
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), tabs + "</Matrix33f>\n");
  }

  Matrix33f m;
  EXPECT_FALSE(m.WriteToFile(nullptr, 0));
  EXPECT_FALSE(m.ReadFromFile(nullptr));
}
