/*
 * Checks the axis-aligned boxes in three and two dimensions: growing them by points and boxes,
 * building them from numbers, and measuring them. An empty box is held as an inverted one, with
 * its minimum far above its maximum, and the growing, containment and overlap checks all lean on
 * that. Overlap is measured as a share of the box it is called on, so swapping the two boxes can
 * change the result.
 */
#include <gtest/gtest.h>

#include <Orvex/Box.h>

using namespace Orvex;

TEST(Box, EmptyBoxSentinelsAndFirstPoint) {
  Box3f box;
  // The bounds start inverted so that the first point replaces both on each axis; starting at zero
  // would pull the origin into the box.
  EXPECT_EQ(box.minimum, Vector3f(1.0e15f, 1.0e15f, 1.0e15f));
  EXPECT_EQ(box.maximum, Vector3f(-1.0e15f, -1.0e15f, -1.0e15f));
  EXPECT_FALSE(box.ContainsPoint(Vector3f(0, 0, 0)));

  const Vector3f p(1, -2, 3);
  box.AddPoint(Vector3f(50, 50, 50));
  // Without the reset the maximum would stay at 50 and not come down to p.
  box.Init();
  box.AddPoint(p);
  EXPECT_EQ(box.minimum, p);
  EXPECT_EQ(box.maximum, p);
  EXPECT_TRUE(box.ContainsPoint(p));

  Box2f flat;
  EXPECT_EQ(flat.minimum, Vector2f(1.0e15f, 1.0e15f));
  EXPECT_EQ(flat.maximum, Vector2f(-1.0e15f, -1.0e15f));
}

TEST(Box, AddPointsAndBoxes) {
  const Vector3f points[] = {{1, 5, -1}, {-2, 0, 4}, {3, 1, 0}};
  Box3f one, many;
  for (const Vector3f& p : points) one.AddPoint(p);
  many.AddPoints(points, 3);
  EXPECT_EQ(many.minimum, Vector3f(-2, 0, -1));
  EXPECT_EQ(many.maximum, Vector3f(3, 5, 4));
  EXPECT_EQ(one.minimum, many.minimum);
  EXPECT_EQ(one.maximum, many.maximum);

  Box3f none;
  none.AddPoints(points, 0);  // nothing is read
  EXPECT_EQ(none.minimum.x, 1.0e15f);

  // Merging an empty box changes nothing; merging a box widens per axis.
  Box3f merged = many;
  // The empty box's minimum of 1e15 and maximum of -1e15 lose every comparison with real bounds,
  // so callers need not test for emptiness first.
  merged.AddBox(Box3f());
  EXPECT_EQ(merged.minimum, many.minimum);
  EXPECT_EQ(merged.maximum, many.maximum);
  // On y the minimum drops from 0 to -7 while the maximum stays 5, since 1 is smaller.
  merged.AddBox(Box3f(Vector3f(0, -7, 0), Vector3f(9, 1, 1)));
  EXPECT_EQ(merged.minimum, Vector3f(-2, -7, -1));
  EXPECT_EQ(merged.maximum, Vector3f(9, 5, 4));
}

TEST(Box, ConstructorsTakeMinimumThenMaximum) {
  const float lo[] = {1, 2, 3}, hi[] = {4, 5, 6};
  const double dlo[] = {1, 2, 3}, dhi[] = {4, 5, 6};
  const Box3f boxes[] = {Box3f(lo, hi), Box3f(dlo, dhi), Box3f(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f),
                         Box3f(1.0, 2.0, 3.0, 4.0, 5.0, 6.0)};
  for (const Box3f& b : boxes) {
    EXPECT_EQ(b.minimum, Vector3f(1, 2, 3));
    EXPECT_EQ(b.maximum, Vector3f(4, 5, 6));
  }
  // The six-number forms of the flat box skip the two z values.
  const Box2f flats[] = {Box2f(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f), Box2f(1.0, 2.0, 3.0, 4.0, 5.0, 6.0),
                         Box2f(lo, hi)};
  EXPECT_EQ(flats[0].maximum, Vector2f(4, 5));
  EXPECT_EQ(flats[1].maximum, Vector2f(4, 5));
  // The flat box takes the first two numbers of each array, so 3 and 6 play no part.
  EXPECT_EQ(flats[2].maximum, Vector2f(4, 5));
  EXPECT_EQ(flats[0].minimum, Vector2f(1, 2));
}

TEST(Box, ContainsPointIncludesBoundaries) {
  const Box3f box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
  struct Case {
    Vector3f p;
    bool inside;
  };
  // Points just past a face, by 0.0001 or 1e-6, are outside: the test has no tolerance.
  const Case cases[] = {{{0, 0, 0}, true},       {{1, 2, 3}, true},  {{0.5f, 1, 1}, true},
                        {{1.0001f, 1, 1}, false}, {{0, -1e-6f, 0}, false}, {{0, 0, 3.5f}, false}};
  for (const Case& c : cases) EXPECT_EQ(box.ContainsPoint(c.p), c.inside) << c.p;
}

TEST(Box, SizesAndOverlap) {
  const Box3f box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
  EXPECT_FLOAT_EQ(box.Volume(), 6.0f);
  // Twice the sum of the three face areas: 2 * (1*2 + 2*3 + 1*3) = 22. For the flat box below it
  // is the plain area, 2 * 3 = 6.
  EXPECT_FLOAT_EQ(box.SurfaceArea(), 22.0f);
  EXPECT_FLOAT_EQ(Box2f(Vector2f(-1, 0), Vector2f(1, 3)).SurfaceArea(), 6.0f);

  const Box3f unit(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
  struct Case {
    Box3f other;
    float fraction;
  };
  // The unit box has volume 8. The half case shares 1*2*2 = 4, giving 0.5; the small box inside
  // shares 1, giving 0.125. The inverted bounds of the empty box must count as no overlap, not be
  // multiplied into a volume.
  const Case cases[] = {
      {unit, 1.0f},
      {Box3f(Vector3f(2, 0, 0), Vector3f(4, 2, 2)), 0.0f},     // touches on a face
      {Box3f(Vector3f(3, 0, 0), Vector3f(4, 2, 2)), 0.0f},     // apart
      {Box3f(Vector3f(1, 0, 0), Vector3f(3, 2, 2)), 0.5f},     // half
      {Box3f(Vector3f(-1, -1, -1), Vector3f(5, 5, 5)), 1.0f},  // covers it
      {Box3f(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.125f},   // inside it
      {Box3f(), 0.0f},                                         // empty
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(unit.PercentOverlap(c.other), c.fraction);
  // A flat box has no volume to share.
  EXPECT_EQ(Box3f(Vector3f(0, 0, 0), Vector3f(1, 1, 0)).PercentOverlap(unit), 0.0f);
  // The shared square is 1 by 1 out of an area of 4.
  EXPECT_FLOAT_EQ(Box2f(Vector2f(0, 0), Vector2f(2, 2)).PercentOverlap(Box2f(Vector2f(1, 1), Vector2f(3, 3))),
                  0.25f);
}
