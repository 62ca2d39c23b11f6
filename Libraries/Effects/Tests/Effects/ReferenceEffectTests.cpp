// Reference effects binding one effect to several primitives: every value
// at the first update, queued uploads replayed per primitive afterwards,
// failures, stopped updates, withdrawn uploads, local parameters and
// recompiles after a structure change.

#include <Orvex/Effects/Effect.h>
#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/ILocalParameter.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IReferenceEffect.h>
#include <Orvex/Effects/ReferenceEffect.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Result.h>
#include <quarvel/quarvel_test.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../Shaders/ShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

using Lines = std::vector<std::string>;

// Film writes to an output, so its program also carries an attachment index uniform. Lit takes its
// colour through an interface, so binding another Lamp to it changes the structure and not just a
// value. Matte has Shade where the others have Render, for the prefix and surface effects. The
// inputs default to 1.0, and the tests set other numbers so that a default left in place is
// noticed.
const char kLibrary[] =
    "interface ILight { vec3 Color(); }\n"
    "class Lamp : ILight { input vec3 tint = vec3(1.0); vec3 Color() { return tint; } }\n"
    "class Film {\n"
    "  input float exposure = 1.0;\n"
    "  input vec3 tint = vec3(1.0);\n"
    "  output vec3 o_color;\n"
    "  void Render() { accumulate(o_color, tint * exposure); } }\n"
    "class Lit { input ILight m_rX; void Render() { color = m_rX.Color(); } }\n"
    "class Matte { input float gain = 1.0; void Shade() { color = vec3(gain); } }\n";

// Calls of a listener, per reference effect.
struct Tally {
  // Reading a reference that was never called inserts a count of 0, so a test can expect 0 without
  // checking for the key first.
  std::map<IReferenceEffect*, int> calls;
  bool On(IReferenceEffect* reference) { return ++calls[reference], true; }
  // Bound to this very object: a copied Tally would still count into the original, so tallies are
  // used in place.
  IReferenceEffect::Listener delegate{this, &Tally::On};
};

}  // namespace

// Bind makes one effect with two reference effects, one per primitive. Values then travel by
// manager.Update, either as a full update or as the uploads queued in each reference effect, and
// the tests read them back from the primitives. Queue puts an upload of the test's own between the
// real ones, which makes order and failure visible in the log.
class ReferenceEffectTest : public ShaderFixture {
 protected:
  // An upload handed to the graph as a parameter record would hand it:
  // logs its name per primitive and refuses the primitive it is told to.
  struct Upload {
    // The tests fill these members by position, so their order is part of how an Upload is
    // written.
    ReferenceEffectTest* test;
    std::string name;
    // Both an input and a result: a test may name the primitive here, or set refuseFirst and read
    // afterwards which one was met. It keeps being refused until the test clears it.
    IQVPrimitive* refused = nullptr;
    // Refuses the first primitive it is run for (whichever the effect's
    // listener order reaches first).
    bool refuseFirst = false;
    // When set, the log also shows this float parameter's value on the
    // primitive as the upload runs.
    IShader* watched = nullptr;
    std::string parameter = {};
    bool Run(IQVPrimitive* primitive, IQVProgram* program) {
      EXPECT_EQ(program, test->effect->GetQVProgram());
      std::string entry = name;
      // to_string gives six decimals, so 2.0f becomes "2.000000" and the first three characters
      // are "2.0". This suits values below 10.
      if (watched != nullptr)
        entry += " saw " + std::to_string(test->Read<float>(watched, parameter, primitive)).substr(0, 3);
      // Logged before the refusal is decided, so a refused upload appears in the log too.
      test->log[primitive].push_back(entry);
      // The null check limits this to one primitive: the first run stores its primitive and
      // returns false, and the run for the other finds refused already set and returns true.
      if (refuseFirst && refused == nullptr) refused = primitive;
      return primitive != refused;
    }
    // Each call builds a new delegate from the same object and method, and that pair is what
    // identifies the upload when it is withdrawn. An Upload must therefore stay at its address
    // while it is queued.
    IGraph::DelegateApply Delegate() { return IGraph::DelegateApply(this, &Upload::Run); }
  };

  void SetUp() override {
    QuarvelTestReset();
    ShaderFixture::SetUp();
    Add("References.orfx", kLibrary);
    for (IQVPrimitive*& primitive : primitives) primitive = Context()->CreatePrimitive();
  }
  // The effect goes before the primitives its reference effects are bound to. A test that destroys
  // the effect itself, or makes one of another kind, has to set effect to null, or it would be
  // destroyed again here as a renderer effect.
  void TearDown() override {
    if (effect != nullptr) manager.DestroyEffectRenderer(effect);
    for (IQVPrimitive* primitive : primitives) Context()->DestroyPrimitive(primitive);
    QuarvelTestReset();
    ShaderFixture::TearDown();
  }
  IQuarvelContext* Context() { return manager.GetQuarvelContext(); }

  // A renderer effect over the root with one reference effect per primitive.
  void Bind(IShader* root) {
    effect = manager.CreateEffectRenderer();
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->SetRoot(root));
    for (int i = 0; i < 2; ++i) {
      references[i] = effect->CreateReference(primitives[i]);
      ASSERT_NE(references[i], nullptr);
      EXPECT_EQ(references[i]->GetEffect(), effect);
      EXPECT_EQ(references[i]->GetQVPrimitive(), primitives[i]);
      // Added before any update, so the first full update is counted as well. Both reference
      // effects share the tallies, which keep them apart by key.
      references[i]->AddListenerApply(applies.delegate);
      references[i]->AddListenerUpdate(updates.delegate);
    }
  }
  // Bind, then the first update.
  void BindAndUpdate(IShader* root) {
    Bind(root);
    Result result;
    ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  }
  bool Update() {
    Result result;
    return manager.Update(&result);
  }
  void Queue(Upload& upload) {
    IGraph::DelegateApply update = upload.Delegate();
    ASSERT_TRUE(GraphOf()->AddDelegateUpdate(update));
  }
  // The casts are unchecked and hold for a renderer effect only, so Queue and GraphOf are not for
  // the prefix and surface effects.
  Graph* GraphOf() { return static_cast<Graph*>(static_cast<EffectRenderer*>(effect)->GetGraph()); }
  static size_t Pending(IReferenceEffect* reference) {
    return static_cast<ReferenceEffect*>(reference)->GetCountActionsPending();
  }
  static bool FullUpdatePending(IReferenceEffect* reference) {
    return static_cast<ReferenceEffect*>(reference)->IsFullUpdatePending();
  }

  // The value of a uniform on the primitive, read back from the stand-in.
  template <class T>
  T ReadUniform(const std::string& uniform, IQVPrimitive* primitive) {
    const int location = effect->GetQVProgram()->GetUniformLocation(uniform.c_str());
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_GE(location, 0) << uniform;
    // Zeroed so that a failed read returns a defined value to the caller's comparison.
    T value{};
    const QVcontext api = static_cast<QuarvelContextImp*>(Context())->GetApiContext();
    EXPECT_EQ(QuarvelTestGetUniform(api, primitive->GetHandle(), location, &value, sizeof value),
              static_cast<QVint>(sizeof value))
        << uniform;
    return value;
  }
  template <class T>
  T Read(IShader* shader, const std::string& name, IQVPrimitive* primitive) {
    // The program knows the parameter by its mangled name, not by the name in the library. The
    // parameter must exist on the shader, as the pointer is used unchecked.
    return ReadUniform<T>(static_cast<ParameterValue*>(shader->GetParameter(name))->GetNameMangled(), primitive);
  }

  IEffect* effect = nullptr;
  IQVPrimitive* primitives[2] = {nullptr, nullptr};
  IReferenceEffect* references[2] = {nullptr, nullptr};
  Tally applies, updates;
  // Kept per primitive, so the order of uploads on one primitive is recorded but not which
  // primitive was served first, and the tests need not assume it.
  std::map<IQVPrimitive*, Lines> log;
};

// The values are set before there is any reference effect to queue them, so the full update alone
// has to bring them.
TEST_F(ReferenceEffectTest, EveryPrimitiveReceivesEveryValueAtTheFirstUpdate) {
  Shader* film = Create("Film");
  ASSERT_TRUE(film->SetParameter(nullptr, "exposure", 2.0f));
  ASSERT_TRUE(film->SetParameter(nullptr, "tint", Vector3f(0.25f, 0.5f, 0.75f)));
  ASSERT_TRUE(manager.SetOutputAttachmentIndex("o_color", 3));
  Bind(film);
  for (IReferenceEffect* reference : references) EXPECT_TRUE(FullUpdatePending(reference));
  Result result;
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Read<float>(film, "exposure", primitives[i]), 2.0f);
    const Vector3f tint = Read<Vector3f>(film, "tint", primitives[i]);
    EXPECT_EQ(std::vector<float>({tint.x, tint.y, tint.z}), std::vector<float>({0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(ReadUniform<int>("__outputAttachmentIndex_o_color", primitives[i]), 3);
    EXPECT_FALSE(FullUpdatePending(references[i]));
    EXPECT_EQ(applies.calls[references[i]], 1) << "a full update tells the apply listeners";
    EXPECT_EQ(updates.calls[references[i]], 0) << "not the update listeners";
  }
  // A new attachment index reaches every bound primitive at once.
  ASSERT_TRUE(manager.SetOutputAttachmentIndex("o_color", 5));
  // Read without an update in between, unlike a parameter's value, which waits for the next one.
  for (IQVPrimitive* primitive : primitives)
    EXPECT_EQ(ReadUniform<int>("__outputAttachmentIndex_o_color", primitive), 5);
}

TEST_F(ReferenceEffectTest, ValueChangesReplayAtTheNextUpdateInArrivalOrder) {
  Shader* film = Create("Film");
  ASSERT_TRUE(film->SetParameter(nullptr, "exposure", 2.0f));
  BindAndUpdate(film);
  // A real change between two logged uploads: the first sees the old value
  // on its primitive, the last the new one.
  Upload first{this, "first", nullptr, false, film, "exposure"}, last{this, "last", nullptr, false, film, "exposure"};
  Queue(first);
  ASSERT_TRUE(film->SetParameter(nullptr, "exposure", 3.0f));
  Queue(last);
  // Three entries: the first logged upload, the one that the change of exposure queued, and the
  // last logged upload.
  for (IReferenceEffect* reference : references) EXPECT_EQ(Pending(reference), 3u);
  for (IQVPrimitive* primitive : primitives) EXPECT_EQ(Read<float>(film, "exposure", primitive), 2.0f);
  ASSERT_TRUE(Update());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Replay runs "first" while the primitive still holds 2.0, then the parameter's own upload
    // writes 3.0, then "last" reads 3.0. Any other order would change one of the two numbers.
    EXPECT_EQ(log[primitives[i]], (Lines{"first saw 2.0", "last saw 3.0"}));
    EXPECT_EQ(Read<float>(film, "exposure", primitives[i]), 3.0f);
    EXPECT_EQ(Pending(references[i]), 0u);
    EXPECT_EQ(updates.calls[references[i]], 1);
    // The one call comes from the first update in BindAndUpdate.
    EXPECT_EQ(applies.calls[references[i]], 1) << "no full update";
  }
  EXPECT_EQ(GraphOf()->GetCountCompiles(), 1u) << "a value change never recompiles";
}

TEST_F(ReferenceEffectTest, AFailedUploadKeepsItselfAndLaterOnesAndTheOtherPrimitivesGoOn) {
  BindAndUpdate(Create("Film"));
  Upload first{this, "first"}, refusing{this, "refusing"}, last{this, "last"};
  refusing.refuseFirst = true;
  for (Upload* upload : {&first, &refusing, &last}) Queue(*upload);
  // Drops earlier messages, so the error compared below comes from this pass.
  console.Clear();
  EXPECT_FALSE(Update()) << "one failing primitive fails the pass";
  ASSERT_NE(refusing.refused, nullptr);
  // Which primitive is met first is left open, so the indices are worked out from the one that was
  // refused.
  const int failed = refusing.refused == primitives[0] ? 0 : 1, other = 1 - failed;
  EXPECT_EQ(log[primitives[failed]], (Lines{"first", "refusing"}));
  EXPECT_EQ(log[primitives[other]], (Lines{"first", "refusing", "last"})) << "the other primitive is still updated";
  // Of three uploads "first" ran and left the queue; the refused one and the one behind it remain,
  // so 2. Keeping the later one as well preserves arrival order for the retry.
  EXPECT_EQ(Pending(references[failed]), 2u);
  EXPECT_EQ(Pending(references[other]), 0u);
  // The update listeners are told once the whole queue has run, not after a part of it.
  EXPECT_EQ(updates.calls[references[failed]], 0);
  EXPECT_EQ(updates.calls[references[other]], 1);
  EXPECT_EQ(console.Lines(IConsole::kError), Lines{"ReferenceEffect::Update Action Failed\n"});

  refusing.refused = nullptr;
  // Both members must be reset: with refuseFirst still set, a null refused would pick a primitive
  // again on the retry.
  refusing.refuseFirst = false;
  log.clear();
  EXPECT_TRUE(Update());
  EXPECT_EQ(log[primitives[failed]], (Lines{"refusing", "last"})) << "what already ran is not run again";
  EXPECT_EQ(log[primitives[other]], Lines{});
  EXPECT_EQ(updates.calls[references[failed]], 1);
}

TEST_F(ReferenceEffectTest, StoppedUpdatesHoldTheQueueUntilAllowedAgain) {
  BindAndUpdate(Create("Film"));
  references[0]->SetStopUpdate(true);
  Upload upload{this, "upload"};
  Queue(upload);
  // A stopped reference effect counts as success, not as a failure of the pass.
  EXPECT_TRUE(Update());
  EXPECT_EQ(log[primitives[0]], Lines{});
  EXPECT_EQ(log[primitives[1]], Lines{"upload"});
  EXPECT_EQ(Pending(references[0]), 1u);
  EXPECT_EQ(updates.calls[references[0]], 0);
  references[0]->SetStopUpdate(false);
  EXPECT_TRUE(Update());
  EXPECT_EQ(log[primitives[0]], Lines{"upload"});
  EXPECT_EQ(log[primitives[1]], Lines{"upload"}) << "replayed once";
}

TEST_F(ReferenceEffectTest, AChangeWhileAFullUpdateIsPendingQueuesNothing) {
  BindAndUpdate(Create("Film"));
  // A second reference effect on a primitive that already has one. It starts with a full update
  // due, while references[0] is up to date.
  IReferenceEffect* late = effect->CreateReference(primitives[0]);
  ASSERT_NE(late, nullptr);
  late->AddListenerApply(applies.delegate);
  Upload upload{this, "upload"};
  Queue(upload);
  // The coming full update brings the current values anyway, so queueing a single change for it
  // would be redundant.
  EXPECT_EQ(Pending(late), 0u);
  EXPECT_EQ(Pending(references[0]), 1u);
  EXPECT_TRUE(Update());
  EXPECT_EQ(log[primitives[0]], Lines{"upload"}) << "only the reference effect that was up to date replays it";
  EXPECT_EQ(applies.calls[late], 1);
  EXPECT_FALSE(FullUpdatePending(late));
  effect->DestroyReference(late);
}

TEST_F(ReferenceEffectTest, AWithdrawnUploadLeavesEveryQueue) {
  BindAndUpdate(Create("Film"));
  Upload first{this, "first"}, withdrawn{this, "withdrawn"}, last{this, "last"};
  for (Upload* upload : {&first, &withdrawn, &last}) Queue(*upload);
  // A separate delegate, equal to the queued one because it names the same object and method.
  IGraph::DelegateApply taken = withdrawn.Delegate();
  EXPECT_TRUE(GraphOf()->WithdrawDelegateUpdate(taken));
  for (IReferenceEffect* reference : references) EXPECT_EQ(Pending(reference), 2u);
  EXPECT_TRUE(Update());
  for (IQVPrimitive* primitive : primitives) EXPECT_EQ(log[primitive], (Lines{"first", "last"}));
}

TEST_F(ReferenceEffectTest, DestroyingAShaderWithQueuedUploadsThenUpdatingIsSafe) {
  Shader* lit = Create("Lit");
  Shader* lamp = Create("Lamp");
  ASSERT_TRUE(lit->SetParameter(nullptr, "m_rX", static_cast<IShader*>(lamp)));
  BindAndUpdate(lit);
  // Sent through the parameter itself, so what waits in both queues is an upload belonging to the
  // lamp.
  ASSERT_TRUE(lamp->SetParameter(nullptr, "tint", Vector3f(0.5f, 0.5f, 0.5f)));
  for (IReferenceEffect* reference : references) ASSERT_EQ(Pending(reference), 1u);
  manager.DestroyShader(lamp);
  // Destroying the lamp withdrew its upload. Left in the queue, it would run for a parameter that
  // is gone.
  for (IReferenceEffect* reference : references) EXPECT_EQ(Pending(reference), 0u);
  EXPECT_FALSE(Update()) << "the input has no shader any more";
  // The lost input is a structure change, and as the update failed, the full update stays due for
  // both.
  for (IReferenceEffect* reference : references) EXPECT_TRUE(FullUpdatePending(reference));
}

TEST_F(ReferenceEffectTest, ALocalParameterOverridesItsPrimitiveOnly) {
  Shader* film = Create("Film");
  ASSERT_TRUE(film->SetParameter(nullptr, "exposure", 2.0f));
  BindAndUpdate(film);
  ILocalParameter* local = references[0]->AcquireParameterLocal(film, "exposure");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(references[0]->AcquireParameterLocal(film, "exposure"), local) << "one local copy per parameter";
  ASSERT_TRUE(local->Set(5.0f));
  ASSERT_TRUE(Update());
  EXPECT_EQ(Read<float>(film, "exposure", primitives[0]), 5.0f);
  EXPECT_EQ(Read<float>(film, "exposure", primitives[1]), 2.0f);
  // The shared value reaches only the primitive without a local copy.
  ASSERT_TRUE(film->SetParameter(nullptr, "exposure", 7.0f));
  ASSERT_TRUE(Update());
  // The local 5.0 shields this primitive from the shared 7.0, though both reference effects use
  // the same program.
  EXPECT_EQ(Read<float>(film, "exposure", primitives[0]), 5.0f);
  EXPECT_EQ(Read<float>(film, "exposure", primitives[1]), 7.0f);
  // Given back, the next acquisition copies the shared value afresh.
  references[0]->ReleaseParameterLocal(local);
  ILocalParameter* again = references[0]->AcquireParameterLocal(film, "exposure");
  ASSERT_NE(again, nullptr);
  // Starts at a value that neither copy has held, so 7.0 can only come from Get; 5.0 would mean
  // that the old local copy had survived.
  float copied = 0.0f;
  EXPECT_TRUE(again->Get(copied));
  EXPECT_EQ(copied, 7.0f);
}

TEST_F(ReferenceEffectTest, NoLocalParameterWithoutARecordOfIt) {
  Shader* film = Create("Film");
  // A Lamp does have a tint, so the null in the second case comes from the shader being outside
  // the graph and not from an unknown name.
  Shader* stranger = Create("Lamp");
  BindAndUpdate(film);
  const struct {
    const char* what;
    IShader* shader;
    const char* name;
  } cases[] = {
      {"no shader", nullptr, "exposure"},
      {"a shader outside the graph", stranger, "tint"},
      {"no such parameter", film, "missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(references[0]->AcquireParameterLocal(c.shader, c.name), nullptr) << c.what;
}

TEST_F(ReferenceEffectTest, RebindingAnInputRecompilesOnceAtTheNextUpdate) {
  Shader* lit = Create("Lit");
  Shader* lamps[3] = {Create("Lamp"), Create("Lamp"), Create("Lamp")};
  // The other two lamps keep the default tint of 1.0, so the values read at the end tell which
  // lamp was compiled in.
  ASSERT_TRUE(lamps[2]->SetParameter(nullptr, "tint", Vector3f(0.25f, 0.5f, 1.0f)));
  ASSERT_TRUE(lit->SetParameter(nullptr, "m_rX", static_cast<IShader*>(lamps[0])));
  BindAndUpdate(lit);
  ASSERT_EQ(GraphOf()->GetCountCompiles(), 1u);
  ASSERT_TRUE(lit->SetParameter(nullptr, "m_rX", static_cast<IShader*>(lamps[1])));
  ASSERT_TRUE(lit->SetParameter(nullptr, "m_rX", static_cast<IShader*>(lamps[2])));
  // The change takes effect on the state at once; the compile itself waits for the update, which
  // is how two changes can share one.
  EXPECT_FALSE(effect->IsCompiled());
  for (IReferenceEffect* reference : references) EXPECT_TRUE(FullUpdatePending(reference));
  ASSERT_TRUE(Update());
  EXPECT_EQ(GraphOf()->GetCountCompiles(), 2u) << "two changes, one recompile";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // One full update from BindAndUpdate and one after the recompile.
    EXPECT_EQ(applies.calls[references[i]], 2) << "a full update after the recompile";
    const Vector3f tint = Read<Vector3f>(lamps[2], "tint", primitives[i]);
    EXPECT_EQ(std::vector<float>({tint.x, tint.y, tint.z}), std::vector<float>({0.25f, 0.5f, 1.0f}));
  }
}

TEST_F(ReferenceEffectTest, DeleteListenersAreToldOnceWhicheverGoesFirst) {
  struct Case {
    const char* what;
    bool effectFirst;
  };
  for (const Case c : {Case{"the reference effect destroyed", false}, Case{"the effect destroyed", true}}) {
    SCOPED_TRACE(c.what);
    Bind(Create("Film"));
    struct Seen {
      std::vector<IEffect*> effects;
      // Asks for the effect during the call, so the list shows both how often the listener was
      // told and what the reference effect still pointed to at that moment.
      bool On(IReferenceEffect* reference) { return effects.push_back(reference->GetEffect()), true; }
    } seen;
    IReferenceEffect::Listener listener(&seen, &Seen::On);
    references[0]->AddListenerDelete(listener);
    // Kept for the comparison below, since effect is set to null on one of the two paths.
    IEffect* owner = effect;
    if (c.effectFirst) {
      manager.DestroyEffectRenderer(effect);
      effect = nullptr;
    } else {
      effect->DestroyReference(references[0]);
    }
    // A list of one entry proves a single call. With the effect going first the reference effect
    // is already detached and gives null; otherwise it still names its effect.
    EXPECT_EQ(seen.effects, std::vector<IEffect*>{c.effectFirst ? nullptr : owner});
    // Only the first case still has an effect here. The next round binds afresh and replaces both
    // references, so the destroyed ones are not used again.
    if (effect != nullptr) manager.DestroyEffectRenderer(effect);
    effect = nullptr;
  }
}

TEST_F(ReferenceEffectTest, PrefixAndSurfaceEffectsReachEveryBoundPrimitiveToo) {
  struct Kind {
    const char* name;
    // Pointers to members let one loop body run with both kinds, and keep each create with its
    // matching destroy.
    IEffect* (MgrEffects::*create)();
    void (MgrEffects::*destroy)(IEffect*);
  };
  const Kind kinds[] = {
      {"prefix", &MgrEffects::CreateEffectPrefix, &MgrEffects::DestroyEffectPrefix},
      {"surface", &MgrEffects::CreateEffectSurface, &MgrEffects::DestroyEffectSurface},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Shader* matte = Create("Matte");
    ASSERT_TRUE(matte->SetParameter(nullptr, "gain", 0.5f));
    // Stored in the fixture because Read takes the program from there.
    effect = (manager.*kind.create)();
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->SetRoot(matte));
    IReferenceEffect* bound[2] = {effect->CreateReference(primitives[0]), effect->CreateReference(primitives[1])};
    Result result;
    ASSERT_TRUE(manager.Update(&result)) << result.ToString();
    for (IQVPrimitive* primitive : primitives) EXPECT_EQ(Read<float>(matte, "gain", primitive), 0.5f);
    ASSERT_TRUE(matte->SetParameter(nullptr, "gain", 0.25f));
    // The change from 0.5 to 0.25 is queued once per reference effect, as with a renderer effect,
    // and the update below replays it.
    for (IReferenceEffect* reference : bound) EXPECT_EQ(Pending(reference), 1u);
    ASSERT_TRUE(manager.Update(&result)) << result.ToString();
    for (IQVPrimitive* primitive : primitives) EXPECT_EQ(Read<float>(matte, "gain", primitive), 0.25f);
    (manager.*kind.destroy)(effect);
    // TearDown would otherwise hand this effect to DestroyEffectRenderer, which is neither its
    // kind nor its first destruction.
    effect = nullptr;
  }
}
