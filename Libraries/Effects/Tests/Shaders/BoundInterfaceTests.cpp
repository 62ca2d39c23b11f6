// A method called through an interface input is checked against the
// interface of the bound shader's own class, not against an interface of
// the same name that another library declares.

#include <Orvex/Result.h>

#include <string>

#include "ShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// Library "A" comes first in name order: its ISurface is the one found by
// name. The class bound below comes from "B", whose ISurface has no k.
const char kFirst[] =
    "interface ISurface { float k(); }\n"
    "class Use { input ISurface m_rSurface; float Call() { return m_rSurface.k(); } }\n";
const char kSecond[] =
    "interface ISurface { float m(); }\n"
    "class Foo : ISurface { float m() { return 1.0; } float k() { return 2.0; } }\n";

}  // namespace

TEST_F(ShaderFixture, AMethodCallThroughAnInputIsCheckedAgainstTheBoundClasssOwnInterface) {
  Add("A.orfx", kFirst);
  Add("B.orfx", kSecond);
  Shader* use = Create("Use");
  Shader* foo = Create("Foo");
  ASSERT_NE(use, nullptr);
  ASSERT_NE(foo, nullptr);
  Result result;
  use->SetParameter(&result, "m_rSurface", static_cast<IShader*>(foo));
  EXPECT_NE(result.ToString().find("Interface \"ISurface\" has no method named \"k\"."), std::string::npos)
      << result.ToString();
  EXPECT_EQ(use->GetModule(), nullptr) << "the call is refused";
}
