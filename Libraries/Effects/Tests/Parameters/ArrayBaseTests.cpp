/*
 * Checks the answers that array parameters share and the life of their three listener sets. A
 * minimal subclass can fire the sets on demand, and a recorder turns the calls it receives into a
 * list of event names. The test takes one array through adding, Init, Shutdown and removal, so
 * each step depends on the listeners left by the step before.
 */
#include <gtest/gtest.h>

#include <Orvex/Effects/ParameterValueArray.h>

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// The least array parameter: fires its own sets on demand.
class ArrayOfNothing : public ParameterValueArray {
 public:
  IReferenceParameter* CreateReference(IGraph*) override { return nullptr; }
  bool DestroyReference(IReferenceParameter*) override { return true; }
  bool CollectConstructor(CompoundStatement*) override { return true; }
  bool CollectShader(Module*) override { return true; }
  bool VisitTransformations(ApplyVisitorDelegate&) override { return true; }
  TypeSpecifier GetTypeSpecifier() override { return kType_Float; }
  std::string GetType() override { return "float"; }
  std::string GetName() override { return "m_weights"; }
  int GetLength() const override { return 0; }
  bool SetLength(int) override { return false; }
  bool IsResizable() const override { return true; }
  bool GetAsString(std::string&, int) const override { return false; }
  bool GetAsString(std::string&) const override { return false; }
  std::string GetNameMangled() const override { return "m_weights_k1"; }

  bool FireAll() {
    // A single & evaluates both of its sides, so a set that answers false does not keep the others
    // from being fired.
    return _sListenersValue.Fire(this) & _sListenersLength.Fire(this) & _sListenersStructure.Fire(this);
  }
  IMgrEffects* Manager() const { return _pMgrEffects; }
};

struct Heard {
  std::vector<std::string> events;
  bool OnValue(IParameter*) { return Log("value"); }
  bool OnLength(IParameter*) { return Log("length"); }
  bool OnStructure(IParameter*) { return Log("structure"); }
  bool Log(const char* event) {
    events.push_back(event);
    return true;
  }
};

}  // namespace

TEST(ParameterValueArray, SharedAnswersAndListenerSets) {
  ArrayOfNothing array;
  IParameter& parameter = array;
  EXPECT_TRUE(parameter.IsComplete());
  EXPECT_EQ(IParameter::kClass_Value, parameter.GetClass());
  EXPECT_TRUE(parameter.IsArray());
  EXPECT_FALSE(parameter.IsDefault());
  EXPECT_FALSE(parameter.IsDefault(0));
  std::string text;
  EXPECT_FALSE(parameter.Set(std::string("x")));
  EXPECT_FALSE(parameter.Get(text));
  EXPECT_FALSE(parameter.Set(1.0f, 0));

  Heard heard;
  IParameter::Listener value(&heard, &Heard::OnValue), length(&heard, &Heard::OnLength),
      structure(&heard, &Heard::OnStructure);
  EXPECT_TRUE(array.AddListenerChangeValue(value));
  // Adding a listener again succeeds but does not register it twice: "value" is heard once below.
  EXPECT_TRUE(array.AddListenerChangeValue(value));
  EXPECT_TRUE(array.AddListenerChangeLength(length));
  EXPECT_TRUE(array.AddListenerChangeStructure(structure));
  array.FireAll();
  EXPECT_EQ((std::vector<std::string>{"value", "length", "structure"}), heard.events);

  // Only the address matters, as a pointer that is not null. There is no manager behind it, so
  // nothing may be called through it.
  int manager = 0;
  array.Init(reinterpret_cast<IMgrEffects*>(&manager));
  EXPECT_NE(nullptr, array.Manager());
  array.Shutdown();  // the change-length listeners stay
  EXPECT_EQ(nullptr, array.Manager());
  // Empties the list so that it shows just what is still heard after Shutdown, which dropped the
  // value and structure listeners.
  heard.events.clear();
  array.FireAll();
  EXPECT_EQ(std::vector<std::string>{"length"}, heard.events);

  EXPECT_TRUE(array.RemoveListenerChangeLength(length));
  // Removing a listener that is already gone also counts as success. With the length listener
  // removed, no set has anything left to call.
  EXPECT_TRUE(array.RemoveListenerChangeLength(length));
  heard.events.clear();
  array.FireAll();
  EXPECT_TRUE(heard.events.empty());
}
