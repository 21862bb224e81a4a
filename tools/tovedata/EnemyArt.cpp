// Drawers of the first floors' creatures and the table of all drawers.
#include "tools/tovedata/EnemyArt.h"

#include <cmath>

#include "tools/tovedata/BattleArt.h"
#include "tools/tovedata/EnemyArtParts.h"

namespace tove_data::battle {

namespace {

// ---- floor 1 ----------------------------------------------------------

void DrawSlime(Canvas& c) {
  Mask body = M(c);
  // Ellipses take centre and radii: the lowest spans x 5 to 95 and y 36 to 84, which fits the 100
  // x 86 size listed in the table below. Changing one means checking the other.
  body.Ellipse(50, 60, 45, 24).Ellipse(50, 46, 32, 28).Ellipse(51, 28, 16, 16).Limb(51, 30, 12, 58, 8, 2.5);
  Material jelly = GradedMat(Rgb(80, 196, 92), Rgb(30, 120, 70), 20, 0.8);
  Paint(c, body, jelly);
  // Bubbles inside the jelly and a wet rim light.
  Glow(c, 30, 66, 6, Rgb(120, 255, 150), 0.5);
  Glow(c, 72, 70, 4, Rgb(120, 255, 150), 0.5);
  Glow(c, 62, 30, 3, Rgb(160, 255, 180), 0.5);
  GlowEllipse(c, 38, 34, 10, 5, -35, Rgb(200, 255, 210), 0.55);
  Eye(c, 38, 50, 8, Rgb(40, 60, 30), false, 0.2, 0.3);
  Eye(c, 62, 50, 8, Rgb(40, 60, 30), false, -0.2, 0.3);
  Mask mouth = M(c);
  // The mouth is a crescent: an ellipse covering y 59 to 69 loses what lies under a second one
  // covering y 55 to 65, so on the middle line only y 65 to 69 remains, curving up at the ends.
  mouth.Ellipse(50, 64, 9, 5).Cut(M(c).Ellipse(50, 60, 11, 5));
  PaintFlat(c, mouth, Rgb(30, 70, 40));
}

void DrawBat(Canvas& c) {
  // Half of the 150 pixel width given in the table; both wings and the body are placed from it.
  const double cx = 75;
  for (int side = -1; side <= 1; side += 2) {
    // Mirrors a distance from the axis: X(72) is 3 on the left pass and 147 on the right, so one
    // set of numbers draws both wings.
    auto X = [&](double dx) { return cx + side * dx; };
    Mask wing = M(c);
    wing.Polygon({{X(10), 38}, {X(38), 18}, {X(72), 10}, {X(70), 30}, {X(62), 44}, {X(52), 40}, {X(46), 56},
                  {X(34), 52}, {X(26), 66}, {X(14), 58}});
    Material membrane = GradedMat(Rgb(112, 62, 128), Rgb(70, 36, 90), 4, 0.15, 6);
    // Gives 6 for the left wing and 8 for the right, so the two do not share a seed.
    membrane.seed = 7 + side;
    Paint(c, wing, membrane);
    Mask bones = M(c);
    bones.Limb(X(12), 38, 3, X(38), 18, 2.5).Limb(X(38), 18, 2.5, X(72), 10, 1.2).Limb(X(38), 18, 2, X(52), 40, 1)
        .Limb(X(38), 18, 2, X(34), 52, 1).Limb(X(38), 18, 2, X(62), 44, 1);
    Paint(c, bones, Mat(Rgb(150, 96, 150), 2, 0.3));
    // Ears.
    Mask ear = M(c);
    ear.Polygon({{X(4), 24}, {X(14), 6}, {X(16), 26}});
    Paint(c, ear, Mat(Rgb(96, 60, 110), 3, 0.2));
  }
  Mask body = M(c);
  // Painted after the wings because the body spans x 60 to 90 and must cover their inner corners
  // at X(10), which are 65 and 85.
  body.Ellipse(cx, 54, 15, 20).Circle(cx, 32, 14);
  Material fur = Mat(Rgb(92, 64, 88), 9, 0.15, 10);
  fur.seed = 3;
  Paint(c, body, fur);
  Mask belly = M(c);
  belly.Ellipse(cx, 58, 9, 13);
  Paint(c, belly, Mat(Rgb(140, 110, 120), 6, 0.1, 8));
  GlowEye(c, cx - 6, 30, 3, Rgb(255, 60, 40));
  GlowEye(c, cx + 6, 30, 3, Rgb(255, 60, 40));
  Mask fangs = M(c);
  fangs.Polygon({{cx - 5, 38}, {cx - 2, 38}, {cx - 3.5, 45}}).Polygon({{cx + 2, 38}, {cx + 5, 38}, {cx + 3.5, 45}});
  PaintFlat(c, fangs, Rgb(250, 246, 230), 0.8);
  Mask feet = M(c);
  feet.Limb(cx - 6, 70, 2.5, cx - 8, 80, 1.5).Limb(cx + 6, 70, 2.5, cx + 8, 80, 1.5);
  Paint(c, feet, Mat(Rgb(80, 50, 70), 2, 0.2));
}

void DrawGoblin(Canvas& c) {
  const std::uint32_t skin = Rgb(124, 156, 64);
  // Shared by the legs, torso, arms, ears and head, so one change recolours them together; the
  // nose has its own, darker green.
  Material skinMat = Mat(skin, 9, 0.25, 4);
  // Legs and feet.
  Mask legs = M(c);
  legs.Limb(44, 100, 8, 38, 134, 6).Limb(64, 100, 8, 70, 134, 6).Ellipse(34, 138, 10, 5).Ellipse(74, 138, 10, 5);
  Paint(c, legs, skinMat);
  // Back arm holding the club.
  Mask club = M(c);
  // The club comes before the arms so that the fist, drawn later around (87, 86), closes over the
  // handle's lower end at (86, 84).
  club.Limb(86, 84, 3.5, 98, 18, 9).Circle(97, 18, 10);
  Paint(c, club, Mat(Rgb(128, 84, 44), 6, 0.15, 10));
  Mask studs = M(c);
  studs.Circle(92, 14, 2.2).Circle(102, 24, 2.2).Circle(94, 30, 2);
  Paint(c, studs, Mat(Rgb(190, 190, 200), 2, 0.9));
  // Torso and the loincloth.
  Mask torso = M(c);
  torso.Ellipse(54, 80, 22, 26);
  Paint(c, torso, skinMat);
  Mask cloth = M(c);
  cloth.Polygon({{34, 90}, {76, 90}, {72, 112}, {62, 106}, {54, 116}, {46, 106}, {36, 112}});
  Paint(c, cloth, Mat(Rgb(134, 92, 56), 5, 0.1, 12));
  Mask belt = M(c);
  // Covers y 88 to 94 and so hides the cloth's straight upper edge at y 90; it has to be painted
  // after the cloth.
  belt.Polygon({{33, 88}, {77, 88}, {76, 94}, {34, 94}});
  Paint(c, belt, Mat(Rgb(86, 54, 34), 2, 0.3));
  // Arms.
  Mask arms = M(c);
  arms.Limb(36, 68, 6, 24, 96, 5).Circle(23, 99, 6).Limb(72, 68, 6, 86, 86, 5).Circle(87, 86, 6.5);
  Paint(c, arms, skinMat);
  // Head with long ears.
  Mask ears = M(c);
  // The inner ends of the ears, x 34 to 36 and 72 to 74, lie at the sides of the head (x 34 to
  // 74), which is painted next and covers the joins.
  ears.Polygon({{36, 40}, {6, 26}, {34, 52}}).Polygon({{72, 40}, {102, 26}, {74, 52}});
  Paint(c, ears, skinMat);
  Mask head = M(c);
  head.Ellipse(54, 44, 20, 19).Ellipse(54, 54, 14, 10);
  Paint(c, head, skinMat);
  Mask nose = M(c);
  nose.Polygon({{51, 44}, {57, 44}, {56, 56}, {50, 54}});
  Paint(c, nose, Mat(Rgb(110, 140, 56), 3, 0.3));
  Eye(c, 45, 42, 5, Rgb(200, 40, 20), false, 0.3, 0.2);
  Eye(c, 63, 42, 5, Rgb(200, 40, 20), false, -0.3, 0.2);
  Mask brow = M(c);
  // Mirrored about x 54: the outer ends sit at y 34 and the inner ends at y 38, and this slope
  // towards the nose gives the scowl.
  brow.Polygon({{38, 34}, {50, 38}, {50, 40}, {38, 37}}).Polygon({{70, 34}, {58, 38}, {58, 40}, {70, 37}});
  PaintFlat(c, brow, Rgb(60, 70, 30));
  Mask mouth = M(c);
  mouth.Ellipse(54, 60, 9, 3.5);
  PaintFlat(c, mouth, Rgb(70, 20, 20), 1);
  Mask tusks = M(c);
  // The bases at y 58 lie inside the mouth and the tips point up to y 52, so the tusks must follow
  // the mouth or it would cover their roots.
  tusks.Polygon({{47, 58}, {50, 58}, {48, 52}}).Polygon({{58, 58}, {61, 58}, {60, 52}});
  PaintFlat(c, tusks, Rgb(245, 240, 215), 0.8);
}

}  // namespace

// The list is built on the first call and handed out as const, so pointers to its entries stay
// valid for the rest of the run. Each size must suit the coordinates written into its drawer and
// stay within kEnemyPictureSize. The two dragon entries share one size because they share one
// drawing.
const std::vector<EnemyPicture>& EnemyPictures() {
  static const std::vector<EnemyPicture> pictures = {
      {"data/battle/enemy/slime.bmp", 100, 86, DrawSlime, false},
      {"data/battle/enemy/bat.bmp", 150, 88, DrawBat, true},
      {"data/battle/enemy/goblin.bmp", 110, 146, DrawGoblin, false},
      {"data/battle/enemy/toad.bmp", 140, 108, DrawToad, false},
      {"data/battle/enemy/skeleton.bmp", 104, 162, DrawSkeleton, false},
      {"data/battle/enemy/plant.bmp", 126, 160, DrawPlant, false},
      {"data/battle/enemy/salamander.bmp", 176, 110, DrawSalamander, false},
      {"data/battle/enemy/wolf.bmp", 166, 130, DrawWolf, false},
      {"data/battle/enemy/golem.bmp", 152, 166, DrawGolem, false},
      {"data/battle/enemy/wraith.bmp", 132, 166, DrawWraith, true},
      {"data/battle/enemy/thunderbird.bmp", 172, 142, DrawThunderbird, true},
      {"data/battle/enemy/darkknight.bmp", 124, 172, DrawDarkKnight, false},
      {"data/battle/enemy/chimera.bmp", 172, 150, DrawChimera, false},
      {"data/battle/enemy/mirage.bmp", 132, 160, DrawMirage, true},
      {"data/battle/enemy/dragon.bmp", 180, 178, DrawDragon, false},
      {"data/battle/enemy/dragon2.bmp", 180, 178, DrawDragonRaging, false},
      {"data/battle/enemy/beast.bmp", 172, 140, DrawBeast, false},
  };
  return pictures;
}

// Compares text, not pointers, from the front of the list. The match is exact: another letter case
// or a backslash in the path finds nothing, so callers must check for null.
const EnemyPicture* FindEnemyPicture(const std::string& path) {
  for (const EnemyPicture& picture : EnemyPictures())
    if (path == picture.path) return &picture;
  return nullptr;
}

}  // namespace tove_data::battle
