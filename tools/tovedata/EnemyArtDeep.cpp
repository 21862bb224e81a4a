// Drawers of the creatures of the second and third floors.
#include <cmath>

#include "tools/tovedata/EnemyArtParts.h"

namespace tove_data::battle {

// Builds creatures out of simple shapes: a mask collects ellipses, limbs and polygons at fixed
// pixel positions, then is painted onto the caller's canvas with a material or a flat colour. The
// order of painting is the depth order, since later parts cover earlier ones, so moving a step
// changes what lies in front. The functions are independent and keep nothing between calls.
// MakeEnemyPictures hands in a canvas of the picture's own width and height filled with 0, so the
// coordinates must suit that size, with y growing downwards.
void DrawToad(Canvas& c) {
  const std::uint32_t hide = Rgb(116, 74, 156);
  Material skin = GradedMat(hide, Rgb(78, 50, 120), 12, 0.45, 5);
  // Folded hind legs, then the body and the head.
  Mask hind = M(c);
  hind.Ellipse(22, 76, 18, 22, -20).Ellipse(118, 76, 18, 22, 20).Ellipse(18, 98, 16, 5).Ellipse(122, 98, 16, 5);
  Paint(c, hind, skin);
  Mask body = M(c);
  // The two circles are the eye bulges; the eyes painted later sit in them at nearly the same
  // centres, so both must move together.
  body.Ellipse(70, 68, 54, 32).Ellipse(70, 50, 44, 24).Circle(44, 30, 15).Circle(96, 30, 15);
  Paint(c, body, skin);
  Mask belly = M(c);
  belly.Ellipse(70, 80, 34, 18);
  Paint(c, belly, Mat(Rgb(214, 200, 120), 10, 0.3, 4));
  // Poison warts.
  const PointF warts[] = {{30, 56}, {40, 70}, {104, 58}, {112, 70}, {60, 40}, {84, 42}, {22, 70}, {96, 72}, {70, 34}};
  int i = 0;
  for (const PointF& w : warts) {
    Mask wart = M(c);
    // The counter runs the radius through 3, 4, 5 and round again, so the nine warts come out as
    // three of each size.
    wart.Circle(w.x, w.y, 3 + (i++ % 3));
    Paint(c, wart, Mat(Rgb(170, 220, 70), 3, 0.6));
  }
  Eye(c, 44, 29, 10, Rgb(230, 170, 20), true, 0, 0.1);
  Eye(c, 96, 29, 10, Rgb(230, 170, 20), true, 0, 0.1);
  // The wide mouth and a tongue hanging out.
  Mask mouth = M(c);
  mouth.Polygon({{30, 54}, {70, 62}, {110, 54}, {110, 57}, {70, 66}, {30, 57}});
  PaintFlat(c, mouth, Rgb(50, 20, 50));
  Mask tongue = M(c);
  tongue.Tail({{84, 63}, {92, 72}, {90, 84}}, 4, 3).Circle(90, 85, 4);
  Paint(c, tongue, Mat(Rgb(236, 96, 140), 4, 0.7));
  Glow(c, 90, 92, 4, Rgb(120, 255, 80), 0.8);
  // The front feet come last because they start at y 86, inside the body and belly, and must stand
  // in front of both.
  Mask feet = M(c);
  feet.Limb(42, 86, 7, 36, 98, 5).Limb(98, 86, 7, 104, 98, 5).Ellipse(34, 100, 9, 4).Ellipse(106, 100, 9, 4);
  Paint(c, feet, skin);
}

void DrawSkeleton(Canvas& c) {
  const Material bone = Mat(Rgb(226, 216, 186), 4, 0.35, 6);
  // The rusty sword behind the right hand.
  Mask blade = M(c);
  // The blade ends at y 96 between x 78 and 87, where the hand at (82, 97) is painted later to
  // close over it.
  blade.Polygon({{78, 96}, {87, 96}, {100, 20}, {95, 10}, {89, 18}});
  Material steel = GradedMat(Rgb(170, 150, 130), Rgb(150, 96, 60), 3, 0.8, 14);
  Paint(c, blade, steel);
  Mask guard = M(c);
  guard.Limb(72, 96, 3, 92, 100, 3);
  Paint(c, guard, Mat(Rgb(140, 110, 60), 2, 0.6));
  // Legs and pelvis.
  Mask legs = M(c);
  // Shin and thigh share an end point at each knee, and a slightly wider circle there covers the
  // joint.
  legs.Limb(44, 110, 3.5, 40, 132, 3).Limb(40, 132, 3, 38, 152, 2.5).Limb(60, 110, 3.5, 64, 132, 3)
      .Limb(64, 132, 3, 66, 152, 2.5).Ellipse(34, 155, 8, 3.5).Ellipse(70, 155, 8, 3.5).Circle(40, 132, 4.5)
      .Circle(64, 132, 4.5);
  Paint(c, legs, bone);
  Mask pelvis = M(c);
  // The cut keeps the lower middle of the pelvis out of the mask, so whatever is already on the
  // canvas stays visible there.
  pelvis.Ellipse(52, 104, 16, 9).Cut(M(c).Ellipse(52, 108, 6, 5));
  Paint(c, pelvis, bone);
  // Spine and ribs.
  Mask spine = M(c);
  // Vertebrae sit 6.5 apart and are 6 high, which leaves thin gaps; the last, at y 95.5, runs into
  // the top of the pelvis.
  for (int k = 0; k < 8; ++k) spine.Ellipse(52, 50 + k * 6.5, 3.5, 3);
  Paint(c, spine, bone);
  Mask ribs = M(c);
  for (int k = 0; k < 4; ++k) {
    // Each pair of ribs is 9 lower and 2 narrower than the one above: the first reaches 18 to each
    // side at y 56, the last 12 at y 83.
    const double y = 56 + k * 9, w = 18 - k * 2;
    ribs.Tail({{52, y}, {52 - w * 0.8, y + 1}, {52 - w, y + 6}}, 2.2, 1.5);
    ribs.Tail({{52, y}, {52 + w * 0.8, y + 1}, {52 + w, y + 6}}, 2.2, 1.5);
  }
  Paint(c, ribs, bone);
  Mask shoulders = M(c);
  shoulders.Limb(32, 50, 3.5, 72, 50, 3.5);
  Paint(c, shoulders, bone);
  // Arms: the left hangs, the right holds the sword.
  Mask arms = M(c);
  // The arms start at the ends of the shoulder bar, (32, 50) and (72, 50). They are painted after
  // the sword so that the right hand hides its grip.
  arms.Limb(32, 50, 3, 24, 76, 2.5).Limb(24, 76, 2.5, 26, 98, 2).Circle(26, 101, 4).Limb(72, 50, 3, 82, 74, 2.5)
      .Limb(82, 74, 2.5, 82, 94, 2).Circle(82, 97, 4.5);
  Paint(c, arms, bone);
  // Skull.
  Mask skull = M(c);
  skull.Ellipse(52, 24, 17, 18).Ellipse(52, 38, 11, 8);
  Paint(c, skull, Mat(Rgb(234, 226, 198), 8, 0.4, 4));
  Mask holes = M(c);
  holes.Ellipse(45, 24, 5, 6).Ellipse(59, 24, 5, 6).Polygon({{52, 30}, {49, 36}, {55, 36}});
  PaintFlat(c, holes, Rgb(30, 20, 26));
  // The glowing pupils must follow the flat sockets, which would otherwise paint over them.
  GlowEye(c, 45, 25, 2, Rgb(255, 80, 60));
  GlowEye(c, 59, 25, 2, Rgb(255, 80, 60));
  Mask teeth = M(c);
  // Five teeth at x 44 to 60 are centred on 52, the middle line of skull and spine.
  for (int k = 0; k < 5; ++k) teeth.Ellipse(44 + k * 4, 41, 1.6, 2.4);
  PaintFlat(c, teeth, Rgb(250, 246, 228), 0.7);
}

void DrawPlant(Canvas& c) {
  // Leaves at the foot, the stem, tendrils.
  const Material leaf = Mat(Rgb(70, 150, 60), 6, 0.3, 6);
  Mask leaves = M(c);
  leaves.Ellipse(36, 144, 30, 9, -18).Ellipse(90, 144, 30, 9, 18).Ellipse(62, 150, 22, 8);
  Paint(c, leaves, leaf);
  Mask tendrils = M(c);
  tendrils.Tail({{60, 120}, {30, 104}, {14, 80}, {20, 62}}, 3.5, 1.2).Tail({{66, 112}, {98, 100}, {114, 78}, {106, 62}}, 3.5, 1.2);
  Paint(c, tendrils, Mat(Rgb(86, 160, 70), 3, 0.3));
  Mask stem = M(c);
  // The stem hides the roots of the tendrils, and its own top at y 70 disappears under the head,
  // which reaches down to y 80.
  stem.Tail({{62, 150}, {56, 120}, {66, 92}, {62, 70}}, 8, 6);
  Material stemMat = Mat(Rgb(80, 160, 66), 6, 0.3, 5);
  Paint(c, stem, stemMat);
  Mask buds = M(c);
  // The buds cover the tendril tips at (20, 62) and (106, 62); a moved tip needs its bud moved
  // too.
  buds.Ellipse(22, 60, 7, 9, -20).Ellipse(104, 60, 7, 9, 20);
  Paint(c, buds, Mat(Rgb(200, 80, 160), 5, 0.5));
  // The head: petals, two jaws with teeth, the red maw.
  Mask petals = M(c);
  for (int k = 0; k < 7; ++k) {
    // The angles run from -160 to -22 degrees in steps of 23. As y grows downwards, negative
    // angles point up, so the petals fan over the top of the head: the middle one, at -91, lands
    // near (61, 26). The cosine and sine need radians, while the tilt passed to the ellipse stays
    // in degrees.
    const double a = (-160 + k * 23.0) * 3.14159265 / 180;
    petals.Ellipse(62 + std::cos(a) * 36, 52 + std::sin(a) * 26, 14, 7, -160 + k * 23.0);
  }
  Paint(c, petals, Mat(Rgb(236, 120, 60), 6, 0.3, 4));
  Mask head = M(c);
  head.Ellipse(62, 50, 38, 30);
  Material headMat = GradedMat(Rgb(196, 60, 140), Rgb(140, 30, 100), 14, 0.4, 4);
  Paint(c, head, headMat);
  Mask maw = M(c);
  maw.Ellipse(62, 54, 28, 16);
  Paint(c, maw, Mat(Rgb(110, 10, 30), 8, 0.2));
  Mask teeth = M(c);
  for (int k = 0; k < 7; ++k) {
    const double x = 40 + k * 7.3;
    // The tooth roots follow the curve of the maw: y 41 in the middle (k = 3) and 45.5 at both
    // ends, with every tip at y 52.
    teeth.Polygon({{x - 3, 41 + std::abs(k - 3) * 1.5}, {x + 3, 41 + std::abs(k - 3) * 1.5}, {x, 52}});
    // Seven upper teeth leave six gaps, hence k < 6. Each lower tooth points up at x + 3.5, about
    // halfway between two upper ones, and stops at y 57, leaving the jaws 5 apart.
    if (k < 6) teeth.Polygon({{x + 0.5, 67 - std::abs(k - 2.5) * 1.5}, {x + 6.5, 67 - std::abs(k - 2.5) * 1.5}, {x + 3.5, 57}});
  }
  PaintFlat(c, teeth, Rgb(248, 244, 220), 0.8);
  // Spots on the head and drool.
  const PointF spots[] = {{36, 32}, {50, 26}, {76, 26}, {90, 34}, {30, 48}, {96, 50}};
  for (const PointF& s : spots) {
    Mask spot = M(c);
    spot.Circle(s.x, s.y, 3);
    Paint(c, spot, Mat(Rgb(250, 220, 80), 2, 0.4));
  }
  Glow(c, 56, 66, 10, Rgb(120, 40, 60), 0.5);
  Glow(c, 70, 74, 3, Rgb(160, 255, 120), 0.8);
}

void DrawSalamander(Canvas& c) {
  const Material scale = [] {
    Material m = GradedMat(Rgb(216, 84, 40), Rgb(150, 40, 30), 9, 0.5, 8);
    return m;
  }();
  // The tail curls back to the left and burns at its tip.
  Mask tail = M(c);
  tail.Tail({{70, 70}, {40, 80}, {18, 70}, {12, 50}}, 14, 3);
  Paint(c, tail, scale);
  Mask fire = M(c);
  // The circle is centred on the tail's end point (12, 50), so the flame wraps the tip instead of
  // merely touching it.
  fire.Polygon({{2, 50}, {6, 34}, {10, 40}, {13, 22}, {17, 36}, {22, 30}, {22, 50}}).Circle(12, 50, 9);
  Material flame = GradedMat(Rgb(255, 140, 30), Rgb(255, 220, 90), 6, 0.5);
  flame.outlineColour = Rgb(150, 40, 10);
  Paint(c, fire, flame);
  Glow(c, 12, 46, 10, Rgb(255, 240, 160), 0.9, 1.5);
  Mask legsBack = M(c);
  // These legs go under the body in a darker colour and end slightly higher than the front pair,
  // which makes them look farther away.
  legsBack.Limb(66, 74, 7, 58, 96, 5).Limb(110, 74, 7, 118, 96, 5).Ellipse(56, 99, 9, 4).Ellipse(121, 99, 9, 4);
  Paint(c, legsBack, Mat(Rgb(170, 60, 34), 6, 0.3, 6));
  Mask body = M(c);
  body.Ellipse(92, 64, 42, 20).Ellipse(136, 52, 22, 15).Ellipse(152, 58, 16, 8);
  Paint(c, body, scale);
  Mask belly = M(c);
  belly.Ellipse(94, 76, 32, 8);
  Paint(c, belly, Mat(Rgb(250, 200, 90), 5, 0.3, 4));
  Mask legsFront = M(c);
  legsFront.Limb(76, 76, 7, 70, 100, 5).Limb(118, 72, 7, 130, 98, 5).Ellipse(68, 103, 10, 4).Ellipse(134, 101, 10, 4);
  Paint(c, legsFront, scale);
  // A crest of flames along the back.
  for (int k = 0; k < 6; ++k) {
    // The sine lifts the row to match the arched back: y is 44 at k = 0, about 40 at k = 3 and
    // 42.5 at k = 5.
    const double x = 62 + k * 13, y = 44 - std::sin(k * 0.55) * 4;
    Mask flame = M(c);
    // Tips rise 10 or 15 above y in turn. In this loop the name flame means the mask and hides the
    // material used for the tail fire.
    flame.Polygon({{x - 6, y + 6}, {x + 6, y + 6}, {x + 3, y - 10 - (k % 2) * 5}});
    Paint(c, flame, Mat(Rgb(255, 170, 40), 3, 0.6));
    Glow(c, x, y - 2, 11, Rgb(255, 110, 20), 0.6, 1.6);
  }
  Eye(c, 142, 46, 5.5, Rgb(255, 210, 40), true, 0.4, 0);
  Mask nostril = M(c);
  nostril.Ellipse(162, 55, 2, 1.4);
  PaintFlat(c, nostril, Rgb(60, 20, 10));
  Mask mouth = M(c);
  mouth.Polygon({{128, 62}, {168, 60}, {168, 62}, {128, 64}});
  PaintFlat(c, mouth, Rgb(70, 20, 14));
  // The glow sits on the front corner of the mouth, so it has to follow the snout if that moves.
  Glow(c, 168, 60, 8, Rgb(255, 140, 30), 0.9, 1.5);
}

void DrawWolf(Canvas& c) {
  Material fur = GradedMat(Rgb(196, 216, 236), Rgb(120, 150, 190), 10, 0.3, 10);
  // The bushy tail up to the right.
  Mask tail = M(c);
  tail.Tail({{128, 64}, {146, 50}, {154, 28}}, 10, 6).Ellipse(154, 24, 8, 12, 10);
  Paint(c, tail, fur);
  Mask farLegs = M(c);
  farLegs.Limb(72, 82, 8, 70, 118, 5).Limb(124, 80, 9, 132, 118, 5).Ellipse(68, 121, 8, 4).Ellipse(134, 121, 8, 4);
  // Copying the fur and changing one colour keeps all other settings the same, so the far legs
  // still match the coat.
  Material dark = fur;
  dark.colour = Rgb(150, 176, 206);
  Paint(c, farLegs, dark);
  Mask body = M(c);
  body.Ellipse(98, 72, 44, 22).Ellipse(62, 62, 24, 24);
  Paint(c, body, fur);
  Mask nearLegs = M(c);
  nearLegs.Limb(58, 80, 9, 54, 120, 5.5).Limb(112, 82, 10, 116, 120, 5.5).Ellipse(50, 123, 9, 4.5).Ellipse(118, 123, 9, 4.5);
  Paint(c, nearLegs, fur);
  // Head with the snout to the left, ears and a mane of icicles.
  Mask ears = M(c);
  // The ears go before the head, which then covers their lower edges.
  ears.Polygon({{40, 34}, {46, 10}, {56, 32}}).Polygon({{56, 30}, {66, 8}, {70, 32}});
  Paint(c, ears, fur);
  Mask head = M(c);
  head.Ellipse(52, 44, 20, 17).Polygon({{44, 32}, {22, 40}, {8, 48}, {10, 60}, {46, 62}});
  Paint(c, head, fur);
  Mask nose = M(c);
  nose.Ellipse(12, 52, 4, 3);
  Paint(c, nose, Mat(Rgb(40, 44, 60), 2, 0.8));
  Mask jaw = M(c);
  jaw.Polygon({{14, 58}, {42, 56}, {40, 62}, {18, 62}});
  PaintFlat(c, jaw, Rgb(60, 20, 40), 0.8);
  Mask fangs = M(c);
  // The fangs start inside the dark jaw and end at y 63, just past its lower edge at 62.
  fangs.Polygon({{20, 57}, {24, 57}, {22, 63}}).Polygon({{30, 57}, {34, 57}, {32, 63}});
  PaintFlat(c, fangs, Rgb(250, 250, 240));
  for (int k = 0; k < 5; ++k) {
    Mask ice = M(c);
    const double x = 60 + k * 9;
    // Roots sink by 1 per icicle while tips alternate between y 38 and 32. The literals 52.0 and
    // 38.0 matter: in a braced point, a value computed from the int k alone would be a narrowing
    // conversion and not compile.
    ice.Polygon({{x - 4, 52.0 + k}, {x + 4, 52.0 + k}, {x + 2, 38.0 - (k % 2) * 6}});
    Paint(c, ice, Mat(Rgb(200, 240, 255), 3, 0.9));
  }
  GlowEye(c, 46, 40, 2.6, Rgb(80, 200, 255));
}

void DrawGolem(Canvas& c) {
  Material stone = GradedMat(Rgb(146, 136, 122), Rgb(100, 92, 84), 6, 0.25, 16);
  // Set before the first use, because legs, torso, arms and head all share this one material.
  stone.seed = 11;
  // Legs, torso, arms (boulders), head.
  Mask legs = M(c);
  legs.Polygon({{44, 118}, {70, 118}, {68, 160}, {38, 160}}).Polygon({{84, 118}, {110, 118}, {116, 160}, {86, 160}});
  Paint(c, legs, stone);
  Mask torso = M(c);
  torso.Polygon({{30, 46}, {122, 46}, {112, 124}, {40, 124}});
  Paint(c, torso, stone);
  Mask arms = M(c);
  // Both arms go in one mask, mirrored about x = 76, the centre line of torso, head and rune; they
  // overlap the torso's sides.
  arms.Ellipse(24, 56, 18, 16).Polygon({{10, 64}, {34, 64}, {32, 110}, {12, 110}}).Ellipse(20, 120, 16, 14)
      .Ellipse(128, 56, 18, 16).Polygon({{118, 64}, {142, 64}, {140, 110}, {120, 110}}).Ellipse(132, 120, 16, 14);
  Paint(c, arms, stone);
  Mask head = M(c);
  head.Polygon({{56, 14}, {96, 14}, {100, 46}, {52, 46}});
  Paint(c, head, stone);
  // Cracks, moss and glowing runes.
  Canvas& canvas = c;
  // The parameter is spelled out as a vector so that calls can pass a bare braced list, which an
  // auto parameter could not deduce.
  auto crack = [&](std::vector<PointF> points) {
    Mask m = M(canvas);
    m.Tail(points, 1.2, 0.5);
    PaintFlat(canvas, m, Rgb(60, 54, 50));
  };
  crack({{42, 60}, {50, 72}, {46, 84}});
  crack({{104, 98}, {96, 108}, {100, 118}});
  // This crack lies on the left arm, not the torso, so the cracks have to wait until the arms are
  // painted.
  crack({{20, 80}, {26, 92}});
  const PointF moss[] = {{36, 50}, {112, 50}, {60, 16}, {18, 46}, {134, 46}};
  for (const PointF& m : moss) {
    Mask patch = M(c);
    patch.Ellipse(m.x, m.y, 9, 4).Ellipse(m.x + 5, m.y + 2, 6, 3);
    Paint(c, patch, Mat(Rgb(96, 140, 60), 2, 0.1, 14));
  }
  const std::uint32_t rune = Rgb(60, 200, 255);
  // The first point is repeated at the end to close the six-cornered outline. The next stroke
  // joins its top and bottom corners, and the round glow sits at their midpoint, (76, 79).
  GlowPath(c, {{60, 66}, {76, 60}, {92, 66}, {92, 84}, {76, 98}, {60, 84}, {60, 66}}, 4, rune, 0.9);
  GlowPath(c, {{76, 60}, {76, 98}}, 3, rune, 0.7);
  Glow(c, 76, 79, 14, rune, 0.5);
  Mask eyes = M(c);
  eyes.Polygon({{62, 26}, {72, 28}, {72, 32}, {62, 32}}).Polygon({{80, 28}, {90, 26}, {90, 32}, {80, 32}});
  PaintFlat(c, eyes, Rgb(30, 26, 30));
  // The lights are centred in the dark slits, at x 67 between 62 and 72 and at x 85 between 80 and
  // 90.
  GlowEye(c, 67, 30, 2.5, rune);
  GlowEye(c, 85, 30, 2.5, rune);
}

}  // namespace tove_data::battle
