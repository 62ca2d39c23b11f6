/*
 * Checks how initializer expressions become stored parameter values. A test builds a tree with the
 * short helpers, Evaluate runs it into a fresh storage, and the test reads back the elements and
 * the messages left in the Result or on the console. Evaluate doesn't clear the Result, so
 * messages pile up within a test until the test clears them. Evaluate also takes over the tree,
 * which the fixture deletes at the end, so a tree may be evaluated only once.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include <Orvex/Result.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/LocationRange.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ParameterStorage.h>
#include <Orvex/Effects/ParameterValueExpression.h>
#include <Orvex/Effects/Types.h>

#include "Support/ConsoleLines.h"

using namespace Orvex;
using namespace Orvex::Effects;
using namespace Orvex::Effects::ParameterValueExpression;
using Lines = std::vector<std::string>;

namespace {

// Builds loose initializer trees; each test deletes the root it evaluated.
class Initializers : public ::testing::Test {
 protected:
  ~Initializers() override {
    for (Expression* root : _roots) delete root;
    delete _module;
  }
  Expression* I(int v) { return _module->CreateIntConstant(v); }
  Expression* F(double v) { return _module->CreateFloatConstant(v); }
  Expression* B(bool v) { return _module->CreateBoolConstant(v); }
  // Negative numbers are built as an operator over a constant, so the evaluator has to apply the
  // sign itself.
  Expression* Neg(Expression* e) { return _module->CreateUnaryOperator(kOperator_Subtract, e); }
  Expression* Not(Expression* e) { return _module->CreateUnaryOperator(kOperator_Not, e); }
  Expression* Var(const char* name) { return _module->CreateVariable(_module->CreateString(name)); }
  // With array set, the call stands for an array constructor such as float[](1, 2); without it,
  // for a plain one such as float(1).
  Expression* Ctor(TypeSpecifier type, std::initializer_list<Expression*> arguments, bool array = false) {
    Type* t = _module->CreateType(type);
    t->SetArray(array);
    FunctionCall* call = _module->CreateFunctionCall(t);
    for (Expression* argument : arguments) call->AddParameter(argument);
    return call;
  }
  Expression* Array(TypeSpecifier type, std::initializer_list<Expression*> arguments) {
    return Ctor(type, arguments, true);
  }
  // Evaluates the initializer into a new storage of the type.
  bool Evaluate(TypeSpecifier type, int length, bool resizable, Expression* initializer) {
    _roots.push_back(initializer);
    storage.reset(CreateParameterStorage(nullptr, type, length, resizable));
    return _InitializeValueArray(&result, storage.get(), type, initializer);
  }
  template <class T>
  T At(int index) {
    T out{};
    storage->Get(out, index);
    return out;
  }

  ConsoleLines lines;
  Result result;
  std::unique_ptr<IStorage> storage;

 private:
  Module* _module = Module::Create();
  std::vector<Expression*> _roots;
};

}  // namespace

// An expression that is no array constructor is repeated over the length the storage already has:
// three elements of 1.5 in the first case. A resizable storage of length 0 gives it nothing to
// fill, which still counts as success.
TEST_F(Initializers, SingleExpressionFillsFixedArraysOnly) {
  ASSERT_TRUE(Evaluate(kType_Float, 3, false, F(1.5)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(1.5f, At<float>(i));

  ASSERT_TRUE(Evaluate(kType_Float, 0, true, F(1.5)));
  EXPECT_EQ(0, storage->GetLength());
  EXPECT_TRUE(result.Empty());
}

// Three arguments don't fit a fixed length of 2, so that fails; a resizable storage grows from 0
// to 3 instead. An expression that isn't an array constructor, or null, counts as 0 elements.
TEST_F(Initializers, ArrayConstructorSetsOrChecksTheLength) {
  EXPECT_FALSE(Evaluate(kType_Int, 2, false, Array(kType_Int, {I(1), I(2), I(3)})));
  EXPECT_EQ((Lines{"Length Mismatch", "Initializer"}), result.GetLines());
  EXPECT_EQ(Lines{"_InitializeValueArray Length\n"}, lines.Lines());

  result.Clear();
  ASSERT_TRUE(Evaluate(kType_Int, 0, true, Array(kType_Int, {I(1), I(2), I(3)})));
  ASSERT_EQ(3, storage->GetLength());
  EXPECT_EQ(3, At<int>(2));
  EXPECT_EQ(3, GetInitializerElementCount(Array(kType_Int, {I(1), I(2), I(3)})));
  EXPECT_EQ(0, GetInitializerElementCount(I(4)));
  EXPECT_EQ(0, GetInitializerElementCount(nullptr));
}

TEST_F(Initializers, ScalarsConvertAndNegate) {
  struct Case {
    TypeSpecifier type;
    Expression* element;
    float expected;
  };
  // Conversion to int cuts toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would
  // give -3.
  const Case cases[] = {
      {kType_Float, Neg(I(1)), -1.0f},
      {kType_Float, F(2.75), 2.75f},
      {kType_Float, Neg(Neg(F(0.5))), 0.5f},
      {kType_Int, F(2.9), 2},
      {kType_Int, Neg(F(2.9)), -2},
      {kType_Int, Ctor(kType_Int, {Neg(I(1))}), -1},
      {kType_Float, Ctor(kType_Float, {I(2)}), 2.0f},
  };
  // Nothing clears the Result in this loop: the two constructor cases add two lines each, which
  // are the four expected below.
  for (const Case& c : cases) {
    ASSERT_TRUE(Evaluate(c.type, 0, true, Array(c.type, {c.element}))) << result.ToString();
    const float got = c.type == kType_Float ? At<float>(0) : static_cast<float>(At<int>(0));
    EXPECT_EQ(c.expected, got);
  }
  // The constructor form keeps what the failed plain form reported.
  EXPECT_EQ((Lines{"Function Call", "Unsupported Expression", "Function Call", "Unsupported Expression"}),
            result.GetLines());

  ASSERT_TRUE(Evaluate(kType_Bool, 2, false, Array(kType_Bool, {B(true), Ctor(kType_Bool, {B(false)})})));
  EXPECT_TRUE(At<bool>(0));
  EXPECT_FALSE(At<bool>(1));
}

TEST_F(Initializers, FailedScalarReplacesOnlyItsOwnLinesByItsLocation) {
  result.Add("earlier message");
  Expression* notFalse = Not(B(false));
  // Mixes both path separators; only what follows the last one, surface.orfx, shows up in the
  // message.
  const std::string source = "C:\\effects\\lib/surface.orfx";
  LocationRange range;
  // The range keeps only a pointer, so the string must outlive the evaluation.
  range.source = &source;
  range.firstLine = 12;
  notFalse->SetRange(range);
  EXPECT_FALSE(Evaluate(kType_Bool, 0, true, Array(kType_Bool, {B(true), notFalse})));
  EXPECT_EQ((Lines{"earlier message", "surface.orfx:12: Unsupported Initializer"}), result.GetLines());
  EXPECT_TRUE(At<bool>(0));  // written before the failing element

  EXPECT_FALSE(Evaluate(kType_Int, 1, false, Var("m_other")));
  EXPECT_EQ((Lines{"earlier message", "surface.orfx:12: Unsupported Initializer", "<generated>:0: Unsupported Initializer"}),
            result.GetLines());
}

TEST_F(Initializers, VectorsAndMatricesFromConstructors) {
  ASSERT_TRUE(Evaluate(kType_Vec3, 0, true,
                       Array(kType_Vec3, {Ctor(kType_Vec3, {F(1.0)}), Ctor(kType_Vec3, {I(1), I(2), Neg(I(3))})})));
  EXPECT_EQ(Vector3f(1, 1, 1), At<Vector3f>(0));
  EXPECT_EQ(Vector3f(1, 2, -3), At<Vector3f>(1));

  ASSERT_TRUE(Evaluate(kType_Mat3, 0, true, Array(kType_Mat3, {Ctor(kType_Mat3, {F(2.0)})})));
  const Matrix33f diagonal = At<Matrix33f>(0);
  // Flat indexes 0, 4 and 8 are the diagonal of a 3 by 3 matrix, so a single argument fills the
  // diagonal and leaves the rest 0.
  for (int c = 0; c < 9; ++c) EXPECT_EQ(c % 4 == 0 ? 2.0f : 0.0f, diagonal.m[c]) << c;

  std::initializer_list<Expression*> sixteen = {I(0), I(1), I(2),  I(3),  I(4),  I(5),  I(6),  I(7),
                                                I(8), I(9), I(10), I(11), I(12), I(13), I(14), I(15)};
  ASSERT_TRUE(Evaluate(kType_Mat4, 1, false, Ctor(kType_Mat4, sixteen)));
  const Matrix44f counted = At<Matrix44f>(0);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(static_cast<float>(c), counted.m[c]);

  ASSERT_TRUE(Evaluate(kType_IVec2, 2, false, Ctor(kType_IVec2, {F(-1.5)})));
  EXPECT_EQ(Vector2i(-1, -1), At<Vector2i>(1));
  EXPECT_TRUE(result.Empty());
}

TEST_F(Initializers, TupleFailuresNameTheirCause) {
  struct Case {
    TypeSpecifier type;
    Expression* initializer;
    Lines messages;
  };
  // A vec3 accepts one or three scalars, so two is a count error. Index 1 is the zero-based
  // position of the failing argument in ivec2(1, m_x). A plain float as a vec4 element fails
  // without leaving a message in the Result.
  const Case cases[] = {
      {kType_Vec3, Array(kType_Vec3, {Ctor(kType_Vec3, {I(1), I(2)})}), {"Parameter Count"}},
      {kType_IVec2, Array(kType_IVec2, {Ctor(kType_IVec2, {I(1), Var("m_x")})}),
       {"Variable", "Unsupported Expression", "Index 1"}},
      {kType_Vec2, Array(kType_Vec2, {Ctor(kType_Vec2, {Ctor(kType_Vec2, {I(1)})})}),
       {"Function Call", "Unsupported Expression"}},
      {kType_Vec4, Array(kType_Vec4, {F(1.0)}), {}},
      {kType_Sampler2D, Array(kType_Sampler2D, {I(0)}), {"sampler2D", "Unsupported initializer"}},
      {kType_Primitive, Array(kType_Primitive, {I(0)}), {"primitive", "Unsupported initializer"}},
  };
  for (const Case& c : cases) {
    result.Clear();
    EXPECT_FALSE(Evaluate(c.type, 0, true, c.initializer));
    EXPECT_EQ(c.messages, result.GetLines()) << c.type;
  }
  // Without a Result only the console hears of it.
  lines.Clear();
  storage.reset(CreateParameterStorage(nullptr, kType_Vec3, 1, false));
  // Doesn't pass through Evaluate, so the fixture doesn't know this tree and the test deletes it
  // itself.
  Expression* tooFew = Ctor(kType_Vec3, {I(1), I(2)});
  EXPECT_FALSE(_InitializeValue(nullptr, storage.get(), 0, kType_Vec3, tooFew));
  delete tooFew;
  EXPECT_EQ(Lines{"_InitInitializerTypeTuple Parameter Count\n"}, lines.Lines());
}
