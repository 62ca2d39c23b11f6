// The parent links keep the slots of their published order, so that a pass
// built against that header calls the function it names: the four
// operations of a link of either kind, then the replacement operations of
// the kind's link, then its destructor.

#include <Orvex/Effects/ParentSyntax.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

template <typename T>
std::vector<ListedOperation> ParentLinkOrder() {
  return {
      Listed("GetClass", &TIParentSyntax<T>::GetClass),
      Listed("GetParent", &TIParentSyntax<T>::GetParent),
      Listed("GetParentLink", &TIParentSyntax<T>::GetParentLink),
      Listed("HasReplacement", &TIParentSyntax<T>::HasReplacement),
      Listed("SetReplacement", &TIParentSyntax<T>::SetReplacement),
      Listed("GetReplacement", &TIParentSyntax<T>::GetReplacement),
      Listed("ClearReplacement", &TIParentSyntax<T>::ClearReplacement),
      Listed("ApplyReplacement", &TIParentSyntax<T>::ApplyReplacement),
      Destructor(),
  };
}

TEST(InterfaceSlotTests, ParentLinksKeepTheirPublishedOrder) {
  EXPECT_THAT(MisplacedOperations(ParentLinkOrder<Expression>()), IsEmpty()) << "expression links";
  EXPECT_THAT(MisplacedOperations(ParentLinkOrder<Statement>()), IsEmpty()) << "statement links";
  // The list cannot see a destructor missing at its end.
  EXPECT_TRUE(std::has_virtual_destructor_v<TIParentSyntax<Expression>>);
  EXPECT_TRUE(std::has_virtual_destructor_v<TIParentSyntax<Statement>>);
}

}  // namespace
