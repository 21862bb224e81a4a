// Drawers of the creatures of the fourth and fifth floors, the boss and the
// arena's beast.
#include <cmath>

#include "tools/tovedata/EnemyArtParts.h"

namespace tove_data::battle {

namespace {

// Turns degrees into the radians that std::cos and std::sin expect: 180 * kDegree is pi.
constexpr double kDegree = kPi / 180;

// Reflects each point about the vertical line x = axis and leaves y alone: with axis 90, x 74
// becomes 106 and 88 becomes 92. The points keep their order, so the outline runs round the other
// way.
std::vector<PointF> Mirror(const std::vector<PointF>& points, double axis) {
  std::vector<PointF> mirrored;
  for (const PointF& p : points) mirrored.push_back({2 * axis - p.x, p.y});
  return mirrored;
}

}  // namespace

void DrawWraith(Canvas& c) {
  Material cloak = GradedMat(Rgb(96, 84, 132), Rgb(36, 28, 64), 10, 0.2, 6);
  // The cloak flows down into ragged tatters.
  Mask robe = M(c);
  // The hem alternates between tips near y 150 to 162 and notches near y 140 to 146, which makes
  // the tatters; the longest tips stop 4 pixels above the canvas's lower edge at 166.
  robe.Polygon({{66, 8}, {92, 26}, {100, 60}, {118, 110}, {124, 150}, {110, 140}, {102, 160}, {90, 144}, {78, 162},
                {66, 146}, {54, 162}, {42, 144}, {30, 160}, {22, 140}, {8, 150}, {14, 110}, {32, 60}, {40, 26}});
  Paint(c, robe, cloak);
  // Sleeves reaching forward with bony hands.
  Mask sleeves = M(c);
  sleeves.Polygon({{34, 56}, {6, 90}, {20, 100}, {44, 74}}).Polygon({{98, 56}, {126, 90}, {112, 100}, {88, 74}});
  Paint(c, sleeves, cloak);
  const Material bone = Mat(Rgb(214, 210, 196), 3, 0.3);
  for (int side = -1; side <= 1; side += 2) {
    // Gives 12 and 120, the ends of the two sleeves, so the hands must move whenever the sleeves
    // do.
    const double hx = 66 + side * 54;
    Mask hand = M(c);
    hand.Circle(hx, 98, 5);
    // Four fingers fan outwards: on the right hand the tips run from (122, 114) for f = 0 to (131,
    // 117) for f = 3, just inside the 132 pixel width. The .0 in 106.0 and 114.0 is needed, as
    // braces do not accept a computed int for a floating coordinate.
    for (int f = 0; f < 4; ++f)
      hand.Tail({{hx, 98}, {hx + side * (4 + f * 2.0), 106.0 + f}, {hx + side * (2 + f * 3.0), 114.0 + f}}, 1.8, 1);
    Paint(c, hand, bone);
  }
  // The hood and the void inside it.
  Mask hood = M(c);
  hood.Ellipse(66, 36, 26, 30);
  // A copy, so the hood can take its own colours while the remaining settings stay those of the
  // robe and sleeves.
  Material hoodMat = cloak;
  hoodMat.bottomColour = 0;
  hoodMat.colour = Rgb(110, 98, 150);
  Paint(c, hood, hoodMat);
  Mask face = M(c);
  // Smaller than the hood and set 6 pixels lower, which leaves a rim of 16 pixels above, 10 at
  // each side and 4 below.
  face.Ellipse(66, 42, 16, 20);
  Material voidMat = Mat(Rgb(26, 18, 40), 8, 0);
  voidMat.outline = 0;
  Paint(c, face, voidMat);
  GlowEye(c, 59, 40, 3, Rgb(120, 255, 200));
  GlowEye(c, 73, 40, 3, Rgb(120, 255, 200));
  // Ghostly light on the cloak.
  Glow(c, 66, 100, 40, Rgb(60, 120, 140), 0.35, 2);
  Glow(c, 66, 60, 18, Rgb(80, 160, 150), 0.25, 2);
}

void DrawThunderbird(Canvas& c) {
  Material plume = GradedMat(Rgb(244, 204, 64), Rgb(210, 140, 40), 8, 0.45, 6);
  const Material tip = Mat(Rgb(70, 120, 220), 5, 0.5, 4);
  for (int side = -1; side <= 1; side += 2) {
    // 86 is half the 172 pixel width; X(84) lands on 2 and 170, so the wings nearly touch both
    // edges.
    auto X = [&](double dx) { return 86 + side * dx; };
    Mask wing = M(c);
    wing.Polygon({{X(12), 70}, {X(40), 34}, {X(70), 10}, {X(84), 16}, {X(80), 40}, {X(72), 62}, {X(54), 84}, {X(20), 92}});
    Paint(c, wing, plume);
    Mask feathers = M(c);
    for (int f = 0; f < 5; ++f) {
      // Steps the feathers inwards and down: f = 0 sits at X(84), y 22, and f = 4 at X(28), y 86.
      // The tilt goes from -60 to 28 degrees meanwhile, and side flips its sign so the left wing
      // mirrors the right.
      const double fx = X(84 - f * 14), fy = 22 + f * 16;
      feathers.Ellipse(fx, fy, 12, 5, side * (-60 + f * 22));
    }
    Paint(c, feathers, tip);
  }
  Mask tail = M(c);
  // The upper edge at y 100 is meant to vanish under the body, which reaches down to y 108 and is
  // painted next.
  tail.Polygon({{76, 100}, {96, 100}, {110, 136}, {98, 128}, {86, 138}, {74, 128}, {62, 136}});
  Paint(c, tail, tip);
  Mask body = M(c);
  body.Ellipse(86, 80, 20, 28).Circle(86, 46, 15);
  Paint(c, body, plume);
  Mask chest = M(c);
  chest.Ellipse(86, 86, 12, 18);
  Paint(c, chest, Mat(Rgb(255, 240, 170), 8, 0.3, 4));
  // Crest of lightning-shaped feathers.
  Mask crest = M(c);
  crest.Polygon({{80, 34}, {74, 14}, {82, 22}, {84, 6}, {90, 22}, {98, 12}, {94, 34}});
  Paint(c, crest, tip);
  Mask beak = M(c);
  beak.Polygon({{80, 50}, {92, 50}, {86, 64}});
  Paint(c, beak, Mat(Rgb(250, 150, 40), 3, 0.7));
  Eye(c, 79, 44, 3.6, Rgb(40, 120, 255), false, 0.3, 0);
  Eye(c, 93, 44, 3.6, Rgb(40, 120, 255), false, -0.3, 0);
  Mask talons = M(c);
  talons.Limb(78, 104, 3, 74, 118, 2).Limb(94, 104, 3, 98, 118, 2);
  Paint(c, talons, Mat(Rgb(200, 150, 60), 2, 0.5));
  // Sparks over the wings.
  Random random(41);
  // The generator is made once, before the loop, from a constant seed, so the sparks do not depend
  // on the time of the run. Changing the seed or the order of the sides can change the bolts.
  for (int side = -1; side <= 1; side += 2) {
    // On the right the bolt runs from (110, 70) to (160, 18), on the left from (62, 70) to (12,
    // 18), roughly along the wing from shoulder to tip.
    const std::vector<PointF> bolt = Bolt({86 + side * 24.0, 70}, {86 + side * 74.0, 18}, 10, 3, random);
    GlowPath(c, bolt, 5, Rgb(150, 200, 255), 0.9);
  }
}

void DrawDarkKnight(Canvas& c) {
  Material armour = Mat(Rgb(76, 78, 100), 6, 0.75, 4);
  armour.shininess = 24;
  const Material trim = Mat(Rgb(170, 140, 70), 3, 0.7);
  // The cape behind.
  Mask cape = M(c);
  // The knight is built from back to front around x 62, half the width of 124: the cape must come
  // first, as everything after it stands before it.
  cape.Polygon({{34, 46}, {90, 46}, {108, 160}, {90, 152}, {76, 166}, {62, 152}, {46, 166}, {34, 152}, {16, 160}});
  Material capeMat = GradedMat(Rgb(130, 24, 40), Rgb(70, 10, 24), 8, 0.2, 4);
  Paint(c, cape, capeMat);
  // Legs.
  Mask legs = M(c);
  legs.Polygon({{42, 110}, {58, 110}, {56, 158}, {40, 158}}).Polygon({{66, 110}, {82, 110}, {86, 158}, {70, 158}})
      .Ellipse(44, 160, 11, 5).Ellipse(82, 160, 11, 5);
  Paint(c, legs, armour);
  // Torso, belt and tassets.
  Mask torso = M(c);
  torso.Polygon({{36, 50}, {88, 50}, {82, 104}, {42, 104}});
  Paint(c, torso, armour);
  Mask plate = M(c);
  plate.Polygon({{50, 58}, {74, 58}, {70, 84}, {62, 92}, {54, 84}});
  Paint(c, plate, Mat(Rgb(96, 98, 124), 4, 0.8));
  Mask belt = M(c);
  // The torso ends at y 104 and the legs begin at y 110; the belt spans y 100 to 116 and closes
  // that gap, so it has to follow both.
  belt.Polygon({{40, 100}, {84, 100}, {86, 116}, {38, 116}});
  Paint(c, belt, trim);
  // Pauldrons with spikes.
  for (int side = -1; side <= 1; side += 2) {
    Mask pauldron = M(c);
    pauldron.Ellipse(62 + side * 30, 54, 16, 12);
    Paint(c, pauldron, armour);
    Mask spike = M(c);
    // The base at y 46 lies within the pauldron (y 42 to 66) and the tip leans outwards to x 22 or
    // 102. Writing 26.0 rather than 26 makes the coordinate a double, which the braces require for
    // a value computed from side.
    spike.Polygon({{62 + side * 26.0, 46}, {62 + side * 36.0, 46}, {62 + side * 40.0, 28}});
    Paint(c, spike, trim);
  }
  // Arms meeting at the sword's hilt.
  Mask arms = M(c);
  // The fists at x 56 and 68 overlap the line of the grip at x 62. They are painted before the
  // sword, so the hilt shows in front of them.
  arms.Limb(34, 60, 7, 44, 88, 6).Limb(90, 60, 7, 80, 88, 6).Circle(56, 92, 7).Circle(68, 92, 7);
  Paint(c, arms, armour);
  // The great sword, point down in front.
  Mask blade = M(c);
  blade.Polygon({{57, 100}, {67, 100}, {66, 160}, {62, 168}, {58, 160}});
  Material dark = GradedMat(Rgb(60, 40, 90), Rgb(30, 20, 50), 3, 0.9);
  Paint(c, blade, dark);
  // The glowing line stops at y 156, before the blade starts to taper at y 160, so its core stays
  // inside the steel. It precedes the hilt, which is then drawn over any light that reaches it.
  GlowPath(c, {{62, 106}, {62, 156}}, 3, Rgb(180, 60, 255), 0.9);
  Mask hilt = M(c);
  hilt.Limb(46, 98, 3, 78, 98, 3).Limb(62, 98, 2.5, 62, 80, 2.5).Circle(62, 78, 4);
  Paint(c, hilt, trim);
  // Horned helmet with a glowing slit.
  Mask horns = M(c);
  // The roots at (52, 22) and (72, 22) are inside the helmet's ellipse, so painting the helmet
  // afterwards makes the horns seem to grow out of it.
  horns.Tail({{52, 22}, {40, 16}, {34, 2}}, 4, 1).Tail({{72, 22}, {84, 16}, {90, 2}}, 4, 1);
  Paint(c, horns, Mat(Rgb(220, 210, 180), 3, 0.5));
  Mask helmet = M(c);
  helmet.Ellipse(62, 28, 15, 18).Polygon({{48, 30}, {76, 30}, {72, 48}, {52, 48}});
  Paint(c, helmet, armour);
  Mask slit = M(c);
  // One T-shaped outline: a bar from x 50 to 74 at y 30 to 34, and a stem from x 60 to 64 down to
  // y 44. The eyes at y 32 sit in the bar and must come later.
  slit.Polygon({{50, 30}, {74, 30}, {74, 34}, {64, 34}, {64, 44}, {60, 44}, {60, 34}, {50, 34}});
  PaintFlat(c, slit, Rgb(24, 16, 28));
  GlowEye(c, 55, 32, 1.8, Rgb(255, 40, 40));
  GlowEye(c, 69, 32, 1.8, Rgb(255, 40, 40));
}

void DrawChimera(Canvas& c) {
  Material hide = GradedMat(Rgb(200, 160, 96), Rgb(150, 110, 64), 10, 0.3, 8);
  // The snake tail rises behind, its head looking forward.
  Mask snake = M(c);
  // The tail starts at (120, 84), inside the body's ellipse, and the body painted later hides that
  // root. The second shape is the snake's head at the other end.
  snake.Tail({{120, 84}, {150, 78}, {162, 50}, {148, 28}, {130, 26}}, 9, 5).Ellipse(124, 26, 10, 7, 10);
  Material scales = Mat(Rgb(90, 150, 80), 6, 0.5, 6);
  Paint(c, snake, scales);
  Eye(c, 122, 23, 2.6, Rgb(255, 220, 0), true);
  Mask tongue = M(c);
  // The second stroke starts at (106, 34), the middle point of the first, and this makes the fork;
  // move both together.
  tongue.Tail({{114, 30}, {106, 34}, {102, 30}}, 1.2, 0.6).Tail({{106, 34}, {102, 38}}, 1, 0.5);
  PaintFlat(c, tongue, Rgb(220, 40, 60));
  Mask farLegs = M(c);
  farLegs.Limb(62, 100, 9, 58, 136, 6).Limb(118, 98, 9, 124, 136, 6).Ellipse(56, 140, 9, 5).Ellipse(126, 140, 9, 5);
  Material darker = hide;
  // Only the colour differs from the hide. The far legs are darker and painted before the body,
  // the near ones plain and after it, which gives the animal its depth.
  darker.colour = Rgb(170, 130, 80);
  Paint(c, farLegs, darker);
  Mask body = M(c);
  body.Ellipse(96, 92, 46, 28);
  Paint(c, body, hide);
  // The goat's head grows from the back.
  Mask goatNeck = M(c);
  // The goat is layered neck, horns, head: the head's ellipse contains the horn roots at (92, 36)
  // and (102, 36) and the upper end of the neck, so it must come last of the three.
  goatNeck.Limb(100, 74, 9, 96, 46, 7);
  Paint(c, goatNeck, Mat(Rgb(220, 214, 200), 6, 0.3, 8));
  Mask goatHorns = M(c);
  goatHorns.Tail({{92, 36}, {80, 24}, {84, 10}, {94, 14}}, 4, 1.5).Tail({{102, 36}, {112, 20}, {108, 8}}, 4, 1.5);
  Paint(c, goatHorns, Mat(Rgb(130, 110, 90), 3, 0.5));
  Mask goat = M(c);
  goat.Ellipse(97, 42, 11, 13).Ellipse(97, 54, 7, 6);
  Paint(c, goat, Mat(Rgb(226, 220, 206), 6, 0.3, 8));
  Eye(c, 92, 40, 2.8, Rgb(200, 60, 200), true);
  Eye(c, 103, 40, 2.8, Rgb(200, 60, 200), true);
  Mask nearLegs = M(c);
  nearLegs.Limb(74, 104, 10, 72, 140, 7).Limb(130, 100, 10, 136, 140, 7).Ellipse(70, 143, 10, 5).Ellipse(138, 143, 10, 5);
  Paint(c, nearLegs, hide);
  // The lion's head with its mane in front.
  Mask mane = M(c);
  // The lion's head is painted after the body and the near legs so that it stands in front; the
  // face then covers the middle of the mane and leaves the points showing around it.
  mane.Polygon(Star(46, 74, 40, 26, 12, -90));
  Material maneMat = Mat(Rgb(170, 80, 30), 10, 0.2, 10);
  Paint(c, mane, maneMat);
  Mask face = M(c);
  face.Ellipse(44, 76, 22, 24);
  Paint(c, face, hide);
  Mask muzzle = M(c);
  muzzle.Ellipse(44, 88, 13, 10);
  Paint(c, muzzle, Mat(Rgb(236, 210, 160), 6, 0.3));
  Mask nose = M(c);
  nose.Polygon({{38, 80}, {50, 80}, {44, 87}});
  Paint(c, nose, Mat(Rgb(90, 50, 40), 2, 0.6));
  Mask mouth = M(c);
  mouth.Ellipse(44, 94, 8, 4);
  PaintFlat(c, mouth, Rgb(100, 20, 30), 1);
  Mask fangs = M(c);
  // The fangs begin at y 92 inside the mouth and end at y 99, one pixel below it, so they have to
  // be painted over it.
  fangs.Polygon({{38, 92}, {41, 92}, {39.5, 99}}).Polygon({{47, 92}, {50, 92}, {48.5, 99}});
  PaintFlat(c, fangs, Rgb(250, 248, 236));
  Eye(c, 36, 70, 4.2, Rgb(240, 160, 20), false, -0.2, 0.1);
  Eye(c, 52, 70, 4.2, Rgb(240, 160, 20), false, -0.2, 0.1);
}

void DrawMirage(Canvas& c) {
  // Shards circling the mirror.
  Random random(5);
  for (int k = 0; k < 8; ++k) {
    // Places the shards 45 degrees apart. The start at 20 degrees keeps them off the exact top,
    // bottom and sides of the ring.
    const double a = (k * 45 + 20) * kDegree;
    // An upright ellipse around (66, 80). For k = 0 the angle is 20 degrees, which gives about
    // (118.6, 102.6); y grows downwards, so rising k moves clockwise on the screen.
    const double x = 66 + std::cos(a) * 56, y = 80 + std::sin(a) * 66;
    const double s = 5 + random.Range(0, 4);
    Mask shard = M(c);
    // A diamond 2 * s wide and 3.2 * s high: s = 5 gives 10 by 16 pixels.
    shard.Polygon({{x, y - s * 1.6}, {x + s, y}, {x, y + s * 1.6}, {x - s, y}});
    Material glass = GradedMat(Rgb(150, 200, 255), Rgb(190, 140, 255), 3, 0.9);
    Paint(c, shard, glass);
  }
  // The frame: a tall hexagon of violet crystal, and the mirror in it.
  const std::vector<PointF> outer = {{66, 10}, {112, 40}, {112, 120}, {66, 150}, {20, 120}, {20, 40}};
  // Shares the centre (66, 80) with the outer hexagon and lies 12 pixels inside it at the sides
  // and 14 at the top and bottom, which sets the visible width of the frame.
  const std::vector<PointF> inner = {{66, 24}, {100, 46}, {100, 114}, {66, 136}, {32, 114}, {32, 46}};
  Mask frame = M(c);
  frame.Polygon(outer);
  Material crystal = GradedMat(Rgb(150, 100, 220), Rgb(90, 60, 170), 6, 0.9, 3);
  Paint(c, frame, crystal);
  // This mask is used again below to trim both light bands, so it must keep its shape until the
  // second one is done.
  Mask glass = M(c);
  glass.Polygon(inner);
  Material mirror = GradedMat(Rgb(170, 220, 250), Rgb(90, 120, 220), 14, 0.6);
  Paint(c, glass, mirror);
  // Facets: light bands across the glass.
  Mask band = M(c);
  band.Polygon({{32, 70}, {66, 40}, {78, 40}, {32, 86}});
  band.Intersect(glass);
  AddMask(c, band, Rgb(120, 120, 140), 0.8);
  Mask band2 = M(c);
  band2.Polygon({{60, 136}, {100, 96}, {100, 104}, {70, 136}});
  // The trimming matters here: at x 60 the glass ends near y 132, but the band's corner is at y
  // 136 and would spill onto the frame.
  band2.Intersect(glass);
  AddMask(c, band2, Rgb(100, 100, 130), 0.7);
  // The eye in the mirror.
  Mask lid = M(c);
  // The eye is stacked from large to small about (66, 80): the lid reaches 12 pixels above and
  // below, the iris 10 and the pupil 9. Any other order would hide the smaller parts.
  lid.Ellipse(66, 80, 22, 12);
  Paint(c, lid, Mat(Rgb(240, 230, 250), 8, 0.4));
  Mask iris = M(c);
  iris.Circle(66, 80, 10);
  Paint(c, iris, Mat(Rgb(200, 40, 160), 6, 0.6));
  Mask pupil = M(c);
  pupil.Ellipse(66, 80, 3, 9);
  PaintFlat(c, pupil, Rgb(20, 10, 30));
  Glow(c, 62, 76, 4, Rgb(255, 255, 255), 0.9);
  Glow(c, 66, 80, 30, Rgb(120, 60, 160), 0.3);
  // Gems at the corners of the frame.
  for (const PointF& p : outer) {
    Mask gem = M(c);
    gem.Circle(p.x, p.y, 5);
    Paint(c, gem, Mat(Rgb(255, 200, 80), 4, 0.9));
  }
}

namespace {

// The callers fill these six colours by position, and all have the same type: two swapped values
// would compile and simply draw the wrong colours. Keep the order here and in both lists below in
// step.
struct DragonPalette {
  std::uint32_t scale, belly, wing, horn, eye, fire;
};

// Both dragon pictures come from this one set of shapes, so they differ in colour alone and their
// outlines coincide. The figure is centred on x 90 and, apart from the tail, nearly symmetrical;
// parts are painted from back to front.
void DrawDragonIn(Canvas& c, const DragonPalette& p) {
  // The second colour is derived from the first at 60 percent, so a palette needs only one scale
  // colour: a red of 176 becomes about 105.
  Material scale = GradedMat(p.scale, Shade(p.scale, 60), 10, 0.5, 8);
  Material wingMat = GradedMat(p.wing, Shade(p.wing, 55), 5, 0.25, 6);
  const Material hornMat = Mat(p.horn, 3, 0.6);
  // Wings spread behind, with their bones.
  for (int side = -1; side <= 1; side += 2) {
    auto X = [&](double dx) { return 90 + side * dx; };
    Mask wing = M(c);
    wing.Polygon({{X(20), 66}, {X(48), 30}, {X(74), 8}, {X(88), 4}, {X(86), 40}, {X(84), 62}, {X(74), 70}, {X(70), 92},
                  {X(58), 88}, {X(50), 108}, {X(36), 100}, {X(26), 112}});
    Paint(c, wing, wingMat);
    Mask bones = M(c);
    // The finger bones fan out from the wrist at X(74), 8 to X(84), 62, X(70), 92 and X(50), 108,
    // which are corners of the wing's outline above. Moving one of those corners means moving its
    // bone.
    bones.Limb(X(22), 66, 5, X(74), 8, 3).Limb(X(74), 8, 3, X(88), 4, 1.5).Limb(X(74), 8, 2, X(84), 62, 1.2)
        .Limb(X(74), 8, 2, X(70), 92, 1.2).Limb(X(74), 8, 2, X(50), 108, 1.2);
    Paint(c, bones, scale);
    Mask claw = M(c);
    claw.Polygon({{X(72), 10}, {X(80), 0}, {X(78), 10}});
    Paint(c, claw, hornMat);
  }
  // Tail curling around the front, legs, body.
  Mask tail = M(c);
  // The root at (110, 140) lies inside the body's ellipse and disappears when the body is painted;
  // the width shrinks from 12 there to 3 at the tip.
  tail.Tail({{110, 140}, {140, 156}, {160, 150}, {170, 132}}, 12, 3);
  Paint(c, tail, scale);
  Mask tailSpike = M(c);
  tailSpike.Polygon({{166, 134}, {178, 124}, {172, 138}});
  Paint(c, tailSpike, hornMat);
  Mask legs = M(c);
  legs.Ellipse(58, 138, 20, 22).Ellipse(122, 138, 20, 22).Ellipse(52, 162, 16, 8).Ellipse(128, 162, 16, 8);
  Paint(c, legs, scale);
  Mask body = M(c);
  body.Ellipse(90, 118, 40, 44);
  Paint(c, body, scale);
  // The plated belly: one shield of scales with grooves between the plates.
  Mask belly = M(c);
  belly.Ellipse(90, 118, 24, 36);
  Paint(c, belly, Mat(p.belly, 8, 0.4, 4));
  for (int k = 0; k < 6; ++k) {
    // Half the belly's width at height y, from the ellipse's equation with centre 118 and radii 24
    // and 36. For k = 0, y is 92 and half about 16.6. The max keeps the root's argument from going
    // negative if a groove is ever moved outside y 82 to 154. The numbers must match the belly's
    // ellipse.
    const double y = 92 + k * 10.5, half = std::sqrt(std::max(0.0, 1 - std::pow((y - 118) / 36, 2))) * 24;
    Mask groove = M(c);
    // Ends 2 pixels short of the belly's edge on both sides, which leaves room for the line's own
    // thickness of 0.9: the first groove runs from about x 75.4 to 104.6.
    groove.Limb(90 - half + 2, y, 0.9, 90 + half - 2, y, 0.9);
    PaintFlat(c, groove, Shade(p.belly, 55));
  }
  Mask toes = M(c);
  for (int k = 0; k < 3; ++k) {
    // Claws 8 pixels apart, the left foot's from x 40 and the right foot's from x 120. The bases
    // at y 166 overlap the feet, which reach y 170, and the tips end at y 174 on a canvas 178
    // high.
    toes.Polygon({{40 + k * 8.0, 166}, {46 + k * 8.0, 166}, {42 + k * 8.0, 174}});
    toes.Polygon({{120 + k * 8.0, 166}, {126 + k * 8.0, 166}, {124 + k * 8.0, 174}});
  }
  Paint(c, toes, hornMat);
  Mask arms = M(c);
  arms.Limb(60, 96, 9, 52, 120, 7).Limb(120, 96, 9, 128, 120, 7).Circle(50, 124, 8).Circle(130, 124, 8);
  Paint(c, arms, scale);
  // Neck and the horned head.
  Mask neck = M(c);
  // Bridges body and head: the lower end at y 96 overlaps the body, whose top is y 74, and the
  // upper end at y 50 is covered by the head.
  neck.Tail({{90, 96}, {86, 70}, {90, 50}}, 16, 12);
  Paint(c, neck, scale);
  Mask horns = M(c);
  horns.Tail({{78, 30}, {62, 20}, {56, 4}}, 5, 1.2).Tail({{102, 30}, {118, 20}, {124, 4}}, 5, 1.2);
  Paint(c, horns, hornMat);
  Mask head = M(c);
  head.Ellipse(90, 38, 20, 16).Polygon({{74, 40}, {106, 40}, {102, 64}, {78, 64}});
  Paint(c, head, scale);
  Mask jaw = M(c);
  jaw.Polygon({{80, 58}, {100, 58}, {98, 70}, {82, 70}});
  Paint(c, jaw, Mat(Rgb(80, 16, 20), 4, 0.2));
  // The fire is added after the jaw and before the teeth, so it lights the open mouth while the
  // teeth stay pale in front of it.
  Glow(c, 90, 64, 10, p.fire, 1.0, 1.5);
  Mask teeth = M(c);
  // Each tooth is 4 pixels wide on a step of 5, so one pixel of the mouth shows between
  // neighbours; the row runs from x 82 to 101.
  for (int k = 0; k < 4; ++k) teeth.Polygon({{82 + k * 5.0, 58}, {86 + k * 5.0, 58}, {84 + k * 5.0, 63}});
  PaintFlat(c, teeth, Rgb(250, 246, 230));
  Mask brows = M(c);
  // The right brow is the left one reflected about x 90, the dragon's axis. The point list is
  // written twice, so both copies must be edited together.
  brows.Polygon({{74, 30}, {88, 36}, {86, 39}, {74, 34}}).Polygon(Mirror({{74, 30}, {88, 36}, {86, 39}, {74, 34}}, 90));
  Paint(c, brows, hornMat);
  GlowEye(c, 81, 41, 3, p.eye);
  GlowEye(c, 99, 41, 3, p.eye);
  Glow(c, 90, 118, 34, p.fire, 0.22, 2);
}

}  // namespace

void DrawDragon(Canvas& c) {
  // In the order of DragonPalette: scale, belly, wing, horn, eye, fire.
  DrawDragonIn(c, {Rgb(176, 40, 44), Rgb(236, 190, 110), Rgb(110, 30, 50), Rgb(236, 222, 190), Rgb(255, 220, 60),
                   Rgb(255, 120, 30)});
}

// The boss's second picture: the dragon unleashed, in abyssal colours.
void DrawDragonRaging(Canvas& c) {
  DrawDragonIn(c, {Rgb(70, 40, 110), Rgb(200, 150, 230), Rgb(40, 20, 70), Rgb(255, 200, 120), Rgb(255, 60, 60),
                   Rgb(200, 60, 255)});
}

void DrawBeast(Canvas& c) {
  Material hide = GradedMat(Rgb(120, 84, 90), Rgb(80, 54, 64), 12, 0.3, 10);
  const Material plate = Mat(Rgb(150, 150, 170), 5, 0.8, 4);
  Mask farLegs = M(c);
  farLegs.Limb(86, 96, 12, 84, 128, 10).Limb(140, 92, 12, 144, 128, 10);
  Material darker = hide;
  darker.colour = Rgb(96, 66, 74);
  Paint(c, farLegs, darker);
  Mask body = M(c);
  body.Ellipse(108, 76, 56, 38).Ellipse(66, 64, 34, 34);
  Paint(c, body, hide);
  // Armour plates along the back, with spikes.
  for (int k = 0; k < 4; ++k) {
    Mask back = M(c);
    // The sine lifts the middle plates so the row follows an arched back: y is 44, then about
    // 40.9, 40.1 and 42.3. The step of 22 is less than a plate's width of 28, so each plate
    // overlaps the one before.
    const double x = 72 + k * 22, y = 44 - std::sin(k * 0.9) * 4;
    back.Ellipse(x, y, 14, 9, -10 + k * 8);
    Paint(c, back, plate);
    Mask spike = M(c);
    // The base is 6 pixels above the plate's centre, still within its radius of 9, so no gap
    // shows; the tip rises to 18 above and leans 2 to the right.
    spike.Polygon({{x - 4, y - 6}, {x + 4, y - 6}, {x + 2, y - 18}});
    Paint(c, spike, Mat(Rgb(230, 220, 200), 3, 0.5));
  }
  Mask nearLegs = M(c);
  nearLegs.Limb(62, 92, 14, 58, 128, 11).Limb(124, 98, 14, 120, 128, 11).Ellipse(56, 132, 14, 6).Ellipse(120, 132, 14, 6);
  Paint(c, nearLegs, hide);
  // The arena's shackle and its broken chain.
  Mask cuff = M(c);
  // Slightly wider than the near foreleg it encircles, so it stands out on both sides, and painted
  // after that leg to lie over it.
  cuff.Ellipse(58, 118, 13, 5);
  Paint(c, cuff, plate);
  // The broken chain trails on the floor from the shackle.
  for (int k = 0; k < 4; ++k) {
    // The links step left and down from the cuff: (44, 122), (34, 125.5), (24, 129), (14, 132.5).
    // The turn alternates between 10 and 70 degrees, as neighbouring links of a chain lie
    // crosswise.
    const double x = 44 - k * 10.0, y = 122 + k * 3.5, turn = k % 2 ? 70 : 10;
    Mask link = M(c);
    // A ring made by cutting a smaller ellipse from a larger one. Both need the same centre and
    // turn: the hole's half length of 3.8 almost equals the link's half height of 4, so a
    // different turn would nearly break the rim.
    link.Ellipse(x, y, 7, 4, turn).Cut(M(c).Ellipse(x, y, 3.8, 1.4, turn));
    Paint(c, link, plate);
  }
  // The head: low, horned, tusked.
  Mask horns = M(c);
  horns.Tail({{40, 50}, {22, 36}, {20, 14}}, 6, 1.5).Tail({{60, 44}, {64, 24}, {78, 10}}, 6, 1.5);
  Paint(c, horns, Mat(Rgb(236, 226, 200), 4, 0.5));
  Mask head = M(c);
  // A large ellipse for the skull and a lower one to the left for the muzzle, so the head is not
  // symmetrical: the parts on it are placed one by one instead of being mirrored.
  head.Ellipse(40, 72, 28, 24).Ellipse(24, 86, 18, 14);
  Paint(c, head, hide);
  Mask snout = M(c);
  snout.Ellipse(16, 90, 12, 10);
  Paint(c, snout, Mat(Rgb(170, 120, 120), 6, 0.3));
  Mask nostrils = M(c);
  nostrils.Ellipse(11, 88, 2, 3).Ellipse(21, 88, 2, 3);
  PaintFlat(c, nostrils, Rgb(50, 20, 30));
  Mask tusks = M(c);
  tusks.Tail({{12, 98}, {6, 88}, {10, 76}}, 3, 1).Tail({{26, 98}, {34, 90}, {32, 78}}, 3, 1);
  Paint(c, tusks, Mat(Rgb(250, 244, 220), 2, 0.6));
  GlowEye(c, 34, 66, 3, Rgb(255, 150, 30));
  GlowEye(c, 52, 64, 3, Rgb(255, 150, 30));
  // A scar across the face.
  Mask scar = M(c);
  // Crosses the face between the eyes, which are at x 34 and 52, and is painted last so that
  // neither the hide nor the glow of the eyes covers it.
  scar.Tail({{26, 58}, {40, 70}, {48, 84}}, 1.4, 0.8);
  PaintFlat(c, scar, Rgb(200, 120, 120));
}

}  // namespace tove_data::battle
