// Instance paths (hash of the chain, key with the mesh index, neighbours in
// the chain, description) and the fixed offset an instance server gives
// every instance of one object.

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/KvXform.h>

#include "Scene/TolvekInstancePath.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Utilities/QFTUuid.h"

namespace {

UUID Uuid(const wchar_t* text) { return QFTUuidFromString(text); }

// The ids differ in their first and last groups, so a check that mixes up the block and the object
// cannot pass by accident.
const UUID kBlock = Uuid(L"0000000A-0000-4000-8000-000000000001");
const UUID kObject = Uuid(L"0000000B-0000-4000-8000-000000000002");

// The block goes in before the object, so it is the first of the chain and the parent of the
// object. Two calls differ only in the mesh index.
CTolvekInstancePath Path(int meshIndex) {
  CTolvekInstancePath path;
  path.Append(kBlock);
  path.Append(kObject);
  path.SetMeshIndex(meshIndex);
  return path;
}

// Works out the expected key apart from the class: the CRC carries on from the path's hash over
// the index's four bytes, lowest byte first. Index 1 adds 01 00 00 00, and -1 adds FF FF FF FF.
uint32_t KeyOf(uint32_t hash, int32_t index) {
  unsigned char bytes[4];
  const uint32_t bits = static_cast<uint32_t>(index);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  return KV_CRC32(hash, 4, bytes);
}

TEST(InstancePath, MeshesOfOneOccurrenceShareTheHashButNotTheKey) {
  const CTolvekInstancePath first = Path(0), second = Path(1);
  EXPECT_EQ(first.GetHash(), second.GetHash());
  EXPECT_NE(first.GetKey(), second.GetKey());
  EXPECT_EQ(first.GetKey(), KeyOf(first.GetHash(), 0));

  // The hash is one CRC, started at 0, over the ids' 16-byte memory forms in the order of
  // appending. The mesh index takes no part in it.
  unsigned char chain[32];
  std::memcpy(chain, &kBlock, 16);
  std::memcpy(chain + 16, &kObject, 16);
  EXPECT_EQ(first.GetHash(), KV_CRC32(0, sizeof chain, chain));

  // The same object without the block above it is another occurrence, so its hash must differ
  // although the last id is equal.
  CTolvekInstancePath other;
  other.Append(kObject);
  other.SetMeshIndex(0);
  EXPECT_NE(other.GetHash(), first.GetHash());
}

TEST(InstancePath, AnEmptyPathHashesToZero) {
  CTolvekInstancePath empty;
  EXPECT_EQ(empty.GetMeshIndex(), -1);
  EXPECT_EQ(empty.GetHash(), 0u);
  // An index that was never set still enters the key as -1, so the key of an empty path is not
  // simply its zero hash.
  EXPECT_EQ(empty.GetKey(), KeyOf(0, -1));
  empty.SetMeshIndex(3);
  EXPECT_EQ(empty.GetKey(), KeyOf(0, 3));
  EXPECT_EQ(std::wstring(empty.Describe()), L"Empty History");
}

TEST(InstancePath, AppendingRefreshesTheCachedHashAndCopiesKeepIt) {
  CTolvekInstancePath path;
  path.Append(kBlock);
  // The hash has to be asked for between the two appends: only then is there an earlier value that
  // could wrongly survive the second one.
  const uint32_t before = path.GetHash();
  path.Append(kObject);
  EXPECT_NE(path.GetHash(), before);
  EXPECT_EQ(path.GetHash(), Path(0).GetHash());
  const CTolvekInstancePath copy = path;
  EXPECT_EQ(copy.GetHash(), path.GetHash());
  EXPECT_EQ(copy.GetMeshIndex(), path.GetMeshIndex());
}

TEST(InstancePath, NeighboursInTheChain) {
  const CTolvekInstancePath path = Path(2);
  const UUID stranger = Uuid(L"0000000C-0000-4000-8000-000000000003");
  EXPECT_TRUE(QFTUuidIsEqual(path.GetFirst(), kBlock));
  EXPECT_TRUE(QFTUuidIsEqual(path.GetLast(), kObject));
  EXPECT_TRUE(QFTUuidIsEqual(path.GetParentOf(kObject), kBlock));
  // The first id has nothing above it and the stranger is not in the chain; both answer with the
  // nil id.
  for (const UUID& none : {kBlock, stranger}) EXPECT_TRUE(QFTUuidIsEqual(path.GetParentOf(none), QFTUuidNil()));
  const CTolvekInstancePath empty;
  EXPECT_TRUE(QFTUuidIsEqual(empty.GetFirst(), QFTUuidNil()));
  EXPECT_TRUE(QFTUuidIsEqual(empty.GetLast(), QFTUuidNil()));
}

TEST(InstancePath, DescribesIndexAndChain) {
  const std::wstring expected = L"Mesh Index: 2\n" + std::wstring(QFTUuidToString(kBlock)) + L"\n" +
                                std::wstring(QFTUuidToString(kObject)) + L"\n";
  EXPECT_EQ(std::wstring(Path(2).Describe()), expected);
}

// The first three 32-bit words of a uuid's memory form as signed numbers.
void Words(const UUID& uuid, double out[3]) {
  unsigned char bytes[16];
  std::memcpy(bytes, &uuid, 16);
  for (int i = 0; i < 3; ++i) {
    uint32_t w = 0;
    // Joins the bytes lowest first, whatever the host's byte order: 01 00 00 00 becomes 1.
    for (int b = 0; b < 4; ++b) w |= static_cast<uint32_t>(bytes[4 * i + b]) << (8 * b);
    // The sign matters for the direction: FF FF FF FF counts as -1, so the seed of all F digits
    // points along (-1, -1, -1).
    out[i] = static_cast<int32_t>(w);
  }
}

TEST(InstanceServer, EveryObjectMovesByItsOwnTenThousandthOfAUnit) {
  const UUID seeds[] = {kObject, Uuid(L"89ABCDEF-0123-4567-89AB-CDEF01234567"),
                        Uuid(L"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF")};
  const KV_Xform moved = KV_Xform::Translation(KV_3dVector(5, -3, 2));
  for (const UUID& seed : seeds) {
    CTolvekMeshPrimitiveInstanceServer server(seed), twin(seed);
    server.SetTransform(KV_Xform::Identity());
    const KV_Xform& offset = server.GetOffset();
    const KV_3dVector d(offset[0][3], offset[1][3], offset[2][3]);
    // The components are rounded to single precision, whose steps near 1e-4 are about 7e-12, so
    // the length can miss 1e-4 by a little.
    EXPECT_NEAR(d.Length(), 1e-4, 2e-11) << QFTUuidToString(seed).AsMBCSString();
    double words[3];
    Words(seed, words);
    const KV_3dVector direction(words[0], words[1], words[2]);
    // This is the cosine of the angle between the two vectors; 1 means the same direction, while
    // an offset pointing the opposite way would give -1.
    EXPECT_NEAR(KV_DotProduct(d, direction) / (d.Length() * direction.Length()), 1.0, 1e-6);
    for (int axis = 0; axis < 3; ++axis) {
      const double component = offset[axis][3];
      EXPECT_EQ(static_cast<double>(static_cast<float>(component)), component) << "single precision";
      EXPECT_EQ(server.GetObjToWorldMatrix().GetTranslation()[axis], static_cast<float>(component));
    }
    // The same seed gives the same bits; a transform applies after the offset.
    twin.SetTransform(moved);
    // The offset is applied first, then the transform. The product is narrowed to float once, at
    // the end; narrowing the parts before adding could end on a neighbouring float.
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_EQ(twin.GetObjToWorldMatrix().GetTranslation()[axis], static_cast<float>((moved * offset)[axis][3]));
  }
}

TEST(InstanceServer, ASeedWithoutDirectionGivesNoOffset) {
  // Only the fourth word is set: no direction to move along.
  CTolvekMeshPrimitiveInstanceServer server(Uuid(L"00000000-0000-0000-0000-0000000000FF"));
  const KV_Xform moved = KV_Xform::Translation(KV_3dVector(1.5, 2.5, -4));
  server.SetTransform(moved);
  EXPECT_TRUE(server.GetOffset().IsIdentity());
  for (int axis = 0; axis < 3; ++axis) {
    const float t = server.GetObjToWorldMatrix().GetTranslation()[axis];
    // Scaling a vector of length zero to a fixed length would divide zero by zero, and the
    // resulting NaN would spread into the world matrix.
    EXPECT_FALSE(std::isnan(t));
    EXPECT_EQ(t, static_cast<float>(moved[axis][3]));
  }
}

TEST(InstanceServer, KeepsTheObjectsOwnTransform) {
  CTolvekMeshPrimitiveInstanceServer server(kObject);
  // This seed does have a direction and so an offset, yet the object's own transform starts as the
  // identity: the offset is kept apart from it.
  EXPECT_TRUE(server.GetObjectToWorld().IsIdentity());
  const KV_Xform scale = KV_Xform::Scale(2, 3, 4);
  server.SetObjectToWorld(scale);
  EXPECT_EQ(server.GetObjectToWorld(), scale);
}

}  // namespace
