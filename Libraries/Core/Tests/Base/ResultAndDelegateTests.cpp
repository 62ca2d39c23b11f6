/*
 * Checks how result lines accumulate, how delegates compare, and how a listener set fires them.
 * The delegate tests come first because the set relies on the same comparison: it orders its
 * listeners by it, rejects duplicates by it and finds the one to remove by it. Small listener
 * structs write each call to a shared log, and comparing that log with an expected list shows both
 * who was called and in what order. The last test pins the library's version text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Orvex/FastDelegate.h>
#include <Orvex/ListenerSet.h>
#include <Orvex/Result.h>
#include <Orvex/Version.h>

using namespace Orvex;
using fastdelegate::FastDelegate0;
using fastdelegate::FastDelegate1;
using fastdelegate::FastDelegate2;

TEST(Result, KeepsLinesInOrderAndAppendsAnother) {
  Result inner;
  EXPECT_TRUE(inner.Add("detail %d", 1));
  EXPECT_TRUE(inner.Add("%s", "detail 2"));
  Result outer;
  outer.Add("first");
  EXPECT_TRUE(outer.Add(inner));
  outer.Add("context");
  EXPECT_EQ(outer.GetLines(), (std::vector<std::string>{"first", "detail 1", "detail 2", "context"}));

  Result empty;
  // Adding an empty result succeeds and adds nothing, so the count stays at 4.
  EXPECT_TRUE(outer.Add(empty));
  EXPECT_EQ(outer.GetNumLines(), 4u);
  outer.Add(outer);
  EXPECT_EQ(outer.GetNumLines(), 8u);
  EXPECT_EQ(outer.GetLine(7), "context");
}

TEST(Result, CutBackDropsOnlyTheLinesAddedSinceTheCount) {
  struct Case {
    size_t keep;
    std::vector<std::string> expected;
  };
  // The argument is the number of lines to keep from the front. 0 empties the result, and 9 is
  // more than the 3 lines present and changes nothing.
  const Case cases[] = {
      {0, {}},
      {1, {"before"}},
      {3, {"before", "step 1", "step 2"}},
      {9, {"before", "step 1", "step 2"}},
  };
  for (const Case& c : cases) {
    Result result;
    result.Add("before");
    result.Add("step 1");
    result.Add("step 2");
    result.CutBack(c.keep);
    EXPECT_EQ(result.GetLines(), c.expected) << c.keep;
  }
}

namespace {
struct Listener {
  std::vector<std::string>* log;
  std::string name;
  bool answer = true;
  bool On(int value) {
    log->push_back(name + ":" + std::to_string(value));
    return answer;
  }
  // Goes through On with ten times the value, so a call with 3 would log 30 and could not be
  // mistaken for On.
  bool Other(int value) { return On(value * 10); }
  bool Pair(int a, const std::string& b) const {
    log->push_back(name + b + std::to_string(a));
    return answer;
  }
  bool Nothing() { return answer; }
};
}  // namespace

TEST(FastDelegate, CallsBoundObjectAndComparesByObjectThenFunction) {
  std::vector<std::string> log;
  Listener a{&log, "a"};
  Listener b{&log, "b"};
  FastDelegate1<int, bool> da(&a, &Listener::On);
  FastDelegate1<int, bool> da2(&a, &Listener::On);
  FastDelegate1<int, bool> daOther(&a, &Listener::Other);
  FastDelegate1<int, bool> db(&b, &Listener::On);

  EXPECT_TRUE(da(3));
  EXPECT_EQ(log, std::vector<std::string>{"a:3"});
  EXPECT_EQ(da, da2);
  EXPECT_NE(da, daOther);
  EXPECT_NE(da, db);
  EXPECT_FALSE(da < da2);
  // Which of two functions on one object sorts first is left open; the test asks only that exactly
  // one of the two orders holds.
  EXPECT_TRUE((da < daOther) != (daOther < da));
  // The stack addresses of a and b may fall either way round, so the expected order is computed
  // from them instead of being fixed.
  EXPECT_EQ(da < db, &a < &b);
  EXPECT_EQ(daOther < db, &a < &b);  // the object decides before the function

  FastDelegate2<int, const std::string&, bool> pair(&b, &Listener::Pair);
  EXPECT_TRUE(pair(7, "-"));
  EXPECT_EQ(log.back(), "b-7");
  FastDelegate0<bool> nothing(&b, &Listener::Nothing);
  b.answer = false;
  EXPECT_FALSE(nothing());
  EXPECT_TRUE(FastDelegate0<bool>().empty());
}

TEST(ListenerSet, FiresInOrderStopsAtFirstFalseUnlessAskedToCallAllAndIgnoresDuplicates) {
  std::vector<std::string> log;
  Listener listeners[3] = {{&log, "x"}, {&log, "y"}, {&log, "z"}};
  ListenerSet<FastDelegate1<int, bool>> set;
  EXPECT_TRUE(set.Fire(1));  // empty set succeeds
  EXPECT_TRUE(log.empty());

  // Added last to first, so the x, y, z order seen below cannot come from the order of insertion.
  for (int i = 2; i >= 0; --i) EXPECT_TRUE(set.Add(FastDelegate1<int, bool>(&listeners[i], &Listener::On)));
  // A freshly built delegate with the same object and function equals the stored one and is
  // refused.
  EXPECT_FALSE(set.Add(FastDelegate1<int, bool>(&listeners[1], &Listener::On)));
  EXPECT_EQ(set.Size(), 3u);

  EXPECT_TRUE(set.Fire(5));
  EXPECT_EQ(log, (std::vector<std::string>{"x:5", "y:5", "z:5"}));  // array order is address order

  log.clear();
  listeners[1].answer = false;
  EXPECT_FALSE(set.Fire(6));
  EXPECT_EQ(log, (std::vector<std::string>{"x:6", "y:6"}));
  log.clear();
  EXPECT_FALSE(set.FireAll(8)) << "one false answer makes the whole firing false";
  EXPECT_EQ(log, (std::vector<std::string>{"x:8", "y:8", "z:8"})) << "but every listener is called";

  EXPECT_TRUE(set.Remove(FastDelegate1<int, bool>(&listeners[1], &Listener::On)));
  EXPECT_FALSE(set.Remove(FastDelegate1<int, bool>(&listeners[1], &Listener::On)));
  log.clear();
  EXPECT_TRUE(set.Fire(7));
  EXPECT_EQ(log, (std::vector<std::string>{"x:7", "z:7"}));
}

namespace {
// A listener that changes the set it is fired from.
struct Editor {
  enum Action { kNone, kRemoveNext, kRemoveSelf, kAddNext, kRemoveAndAddNext };
  using Set = ListenerSet<FastDelegate1<int, bool>>;
  Set* set;
  std::vector<std::string>* log;
  std::string name;
  Action action = kNone;
  Editor* next = nullptr;
  // Builds a new delegate on each call. That is enough to remove the stored one, since equality
  // depends on the object and the function.
  FastDelegate1<int, bool> Delegate() { return FastDelegate1<int, bool>(this, &Editor::On); }
  bool On(int value) {
    log->push_back(name + ":" + std::to_string(value));
    // Removal comes before the add, so kRemoveAndAddNext really takes the listener out and puts it
    // back; the other way round, the add would be refused as a duplicate.
    if (action == kRemoveNext || action == kRemoveAndAddNext) set->Remove(next->Delegate());
    if (action == kRemoveSelf) set->Remove(Delegate());
    if (action == kAddNext || action == kRemoveAndAddNext) set->Add(next->Delegate());
    // Each edit happens once, so the second firing shows the set as the first one left it.
    action = kNone;
    return true;
  }
};
}  // namespace

TEST(ListenerSet, ChangesDuringAFiringTakeEffectForTheRestOfIt) {
  struct Case {
    const char* what;
    Editor::Action action;
    bool nextPresent;
    std::vector<std::string> first;
    std::vector<std::string> second;
  };
  // A removal counts at once, while an added listener waits for the next firing. Removing b and
  // adding it again therefore still skips it in the first firing, giving a:1, c:1, and b:2 appears
  // in the second.
  const Case cases[] = {
      {"remove the next", Editor::kRemoveNext, true, {"a:1", "c:1"}, {"a:2", "c:2"}},
      {"remove itself", Editor::kRemoveSelf, true, {"a:1", "b:1", "c:1"}, {"b:2", "c:2"}},
      {"add the next", Editor::kAddNext, false, {"a:1", "c:1"}, {"a:2", "b:2", "c:2"}},
      {"remove and add again", Editor::kRemoveAndAddNext, true, {"a:1", "c:1"}, {"a:2", "b:2", "c:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    Editor::Set set;
    Editor editors[3] = {{&set, &log, "a"}, {&set, &log, "b"}, {&set, &log, "c"}};
    editors[0].action = c.action;
    editors[0].next = &editors[1];
    for (Editor& editor : editors) {
      if (&editor != &editors[1] || c.nextPresent) set.Add(editor.Delegate());
    }
    EXPECT_TRUE(set.Fire(1));
    EXPECT_EQ(log, c.first);
    log.clear();
    EXPECT_TRUE(set.Fire(2));
    EXPECT_EQ(log, c.second);
  }
}

TEST(Version, IdentificationTexts) {
  EXPECT_STREQ(GetOrvexVersionString(), "Palvio SDK 1.3.231.0");
  EXPECT_GT(std::string(GetOrvexCopyrightString()).size(), 0u);
}
