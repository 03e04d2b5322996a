// Draws the theme pictures, the title icon and the logo into PNG files.
// Usage: MivoraPictures <output folder>. `make pictures` runs it on resources/.
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <iostream>

using juce::Colour;
using juce::ColourGradient;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::PathStrokeType;
using juce::Point;

namespace
{
// Float pi for angles in radians, as the path and trig calls here take them.
constexpr float pi = juce::MathConstants<float>::pi;

// The pictures must come out the same on every run: a fixed linear congruential sequence.
struct Dice
{
    // The current value of the sequence, seeded by brace initialisation as in Dice smoke{7}. Each
    // picture seeds its own, so its sequence does not depend on the others.
    juce::uint32 state;
    float next()
    {
        // One step of state * 1664525 + 1013904223, wrapping modulo 2^32 as unsigned arithmetic
        // does.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 give a value from 0 up to (2^24 - 1) / 2^24, never reaching 1.
        // Every such value is exact in a float.
        return (float)(state >> 8) / (float)(1u << 24);
    }
    // Maps next() onto [lo, hi): between (-10, 10) with next() at 0.25 gives -5.
    float between (float lo, float hi) { return lo + (hi - lo) * next(); }
};

// Both gradient points sit at x 0, so the colour depends only on y, and it holds at the end
// colours above y0 and below y1.
ColourGradient vertical (Colour top, float y0, Colour bottom, float y1)
{
    return ColourGradient (top, 0.0f, y0, bottom, 0.0f, y1, false);
}

// The radius of the radial gradient is the distance from c to the second point, which is placed
// radius to the right of c.
ColourGradient radial (Colour centre, Point<float> c, Colour edge, float radius)
{
    return ColourGradient (centre, c.x, c.y, edge, c.x + radius, c.y, true);
}

// Fades colour to a fully transparent copy of itself at radius and fills only the circle of that
// radius, so the glow's edge has no visible rim.
void glow (Graphics& g, Point<float> c, float radius, Colour colour)
{
    g.setGradientFill (radial (colour, c, colour.withAlpha (0.0f), radius));
    g.fillEllipse (c.x - radius, c.y - radius, radius * 2, radius * 2);
}

// A ridge line across the width, closed down to the bottom edge.
Path ridge (float width, float height, float base, std::initializer_list<std::pair<float, float>> waves)
{
    Path p;
    p.startNewSubPath (0, height);
    // Samples every 8 pixels and runs one step past the width, so the last point lies beyond the
    // right edge (1680 for width 1672). Each wave adds amp * sin(x * freq + amp), using its
    // amplitude as its phase too.
    for (float x = 0; x <= width + 8; x += 8)
    {
        float y = base;
        for (const auto& [amp, freq] : waves)
            y += amp * std::sin (x * freq + amp);
        p.lineTo (x, y);
    }
    // Goes back down to the bottom edge and closes to the start at (0, height), so a fill covers
    // everything below the line.
    p.lineTo (width, height);
    p.closeSubPath();
    return p;
}

// A pointed leaf from base to tip, bulging to both sides.
Path leaf (Point<float> base, Point<float> tip, float bulge)
{
    // n is d turned a quarter turn, so side points across the leaf with length bulge. The max with
    // 1 avoids dividing by zero when base and tip coincide.
    const auto d = tip - base;
    const Point<float> n (-d.y, d.x);
    const auto len = std::max (1.0f, n.getDistanceFromOrigin());
    const auto side = n * (bulge / len);
    Path p;
    p.startNewSubPath (base);
    // The two curves share base and tip and bend to opposite sides through the midpoint pushed out
    // by side, which makes the shape pointed at both ends.
    p.quadraticTo (base + d * 0.5f + side, tip);
    p.quadraticTo (base + d * 0.5f - side, base);
    p.closeSubPath();
    return p;
}

void palm (Graphics& g, Point<float> foot, float height, float lean, Colour trunk, Colour fronds)
{
    // The crown sits height above the foot and lean to the side. The trunk curve's control point
    // leans only a tenth as far, so the trunk bends toward the top.
    const Point<float> top (foot.x + lean, foot.y - height);
    Path stem;
    stem.startNewSubPath (foot);
    stem.quadraticTo (foot.x + lean * 0.1f, foot.y - height * 0.6f, top.x, top.y);
    g.setColour (trunk);
    // The trunk is 4.5% of the height wide: 25.2 pixels for the 560-pixel palm.
    g.strokePath (stem, PathStrokeType (height * 0.045f, PathStrokeType::curved, PathStrokeType::rounded));
    g.setColour (fronds);
    for (int i = 0; i < 9; ++i)
    {
        // Nine fronds spread from -0.95 pi to +0.95 pi in eight equal steps, with i = 8 giving
        // 0.95 pi. They fan round through up, right and down, leaving a gap straight to the left.
        const float a = -pi * 0.95f + (float)i * pi * 1.9f / 8.0f;
        // Odd fronds reach 50% of the height, even ones 42%.
        const float reach = height * (0.42f + 0.08f * (float)(i % 2));
        // Vertical reach is squashed to 55% and shifted down by 35% of the reach, so the fronds
        // droop below the crown.
        const Point<float> tip (top.x + std::cos (a) * reach, top.y + std::sin (a) * reach * 0.55f + reach * 0.35f);
        g.fillPath (leaf (top, tip, reach * 0.13f));
    }
}

// A long-necked plant eater facing right: body, neck, head, tail and four legs.
Path longNeck (Point<float> at, float s)
{
    Path p;
    // Body: an ellipse 180 by 90 centred on at, with every size multiplied by s.
    p.addEllipse (at.x - 90 * s, at.y - 45 * s, 180 * s, 90 * s);
    Path neck;
    neck.startNewSubPath (at.x + 60 * s, at.y - 10 * s);
    neck.cubicTo (at.x + 120 * s, at.y - 60 * s, at.x + 130 * s, at.y - 160 * s, at.x + 170 * s, at.y - 200 * s);
    Path neckStroke;
    // The neck and tail are curves turned into filled outlines by stroking, then added to the
    // body, so one fill draws the whole animal.
    PathStrokeType (26 * s, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (neckStroke, neck);
    p.addPath (neckStroke);
    p.addEllipse (at.x + 155 * s, at.y - 218 * s, 48 * s, 26 * s);
    Path tail;
    tail.startNewSubPath (at.x - 80 * s, at.y - 15 * s);
    tail.cubicTo (at.x - 150 * s, at.y, at.x - 210 * s, at.y + 20 * s, at.x - 280 * s, at.y + 5 * s);
    Path tailStroke;
    PathStrokeType (18 * s, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (tailStroke, tail);
    p.addPath (tailStroke);
    // Four legs, 22 wide and 85 tall, hang from 10 below the body centre at these x offsets.
    for (float lx : {-60.0f, -25.0f, 35.0f, 65.0f})
        p.addRoundedRectangle (at.x + lx * s - 11 * s, at.y + 10 * s, 22 * s, 85 * s, 8 * s);
    return p;
}

// A two-legged hunter facing left.
Path hunter (Point<float> at, float s)
{
    Path p;
    // The body is one outline, traced along the top from the snout to the tail tip, back along the
    // underside and the two legs, and closed at the jaw.
    p.startNewSubPath (at.x - 150 * s, at.y - 120 * s); // snout
    p.lineTo (at.x - 80 * s, at.y - 150 * s);           // skull top
    p.quadraticTo (at.x - 40 * s, at.y - 150 * s, at.x - 30 * s, at.y - 110 * s);
    p.quadraticTo (at.x + 20 * s, at.y - 80 * s, at.x + 90 * s, at.y - 70 * s);   // back
    p.quadraticTo (at.x + 200 * s, at.y - 60 * s, at.x + 300 * s, at.y - 20 * s); // tail top
    p.quadraticTo (at.x + 190 * s, at.y - 30 * s, at.x + 90 * s, at.y - 10 * s);  // tail underside
    p.lineTo (at.x + 70 * s, at.y + 90 * s);                                      // back leg
    p.lineTo (at.x + 30 * s, at.y + 90 * s);
    p.lineTo (at.x + 40 * s, at.y + 10 * s);
    p.lineTo (at.x - 10 * s, at.y + 20 * s);
    p.lineTo (at.x - 20 * s, at.y + 90 * s); // front leg
    p.lineTo (at.x - 55 * s, at.y + 90 * s);
    p.lineTo (at.x - 40 * s, at.y);
    p.quadraticTo (at.x - 70 * s, at.y - 50 * s, at.x - 80 * s, at.y - 90 * s); // chest
    p.lineTo (at.x - 150 * s, at.y - 95 * s);                                   // jaw
    p.closeSubPath();
    Path arm;
    // A short stroked foreleg from the chest toward the head, 9 * s wide, added to the same path.
    arm.startNewSubPath (at.x - 65 * s, at.y - 60 * s);
    arm.lineTo (at.x - 95 * s, at.y - 40 * s);
    Path armStroke;
    PathStrokeType (9 * s, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (armStroke, arm);
    p.addPath (armStroke);
    return p;
}

Path flyer (Point<float> at, float s)
{
    Path p;
    // The wing tips sit 90 to either side of at and 10 above it. The upper edges meet at at, and
    // the lower edges curve in to a short body that hangs down to 20 below.
    p.startNewSubPath (at.x - 90 * s, at.y - 10 * s);
    p.quadraticTo (at.x - 40 * s, at.y - 35 * s, at.x, at.y);
    p.quadraticTo (at.x + 40 * s, at.y - 35 * s, at.x + 90 * s, at.y - 10 * s);
    p.quadraticTo (at.x + 40 * s, at.y - 15 * s, at.x + 8 * s, at.y + 14 * s);
    p.lineTo (at.x + 22 * s, at.y + 20 * s);
    p.lineTo (at.x - 8 * s, at.y + 14 * s);
    p.quadraticTo (at.x - 40 * s, at.y - 15 * s, at.x - 90 * s, at.y - 10 * s);
    p.closeSubPath();
    return p;
}

Image drawDinoJungle()
{
    // Layers are painted back to front, so each later fill covers what came before: sky, sun,
    // volcano and smoke, far ridge and long-necks, a nearer ridge, flyers, palms, the hunter, the
    // front ridge, ferns and a closing haze.
    const int w = 1672, h = 941;
    Image image (Image::ARGB, w, h, true);
    Graphics g (image);
    const float W = (float)w, H = (float)h;

    ColourGradient sky = vertical (Colour (0xFF0F2A22), 0, Colour (0xFF5E7A3A), H * 0.62f);
    sky.addColour (0.55, Colour (0xFF2D4F33));
    g.setGradientFill (sky);
    g.fillAll();
    glow (g, {W * 0.74f, H * 0.30f}, 420, Colour (0x66F3D27A));
    g.setColour (Colour (0xFFF6E3A0));
    // The sun disc, 96 wide, sits on the centre of the glow drawn just before it.
    g.fillEllipse (W * 0.74f - 48, H * 0.30f - 48, 96, 96);

    // The volcano with its plume.
    Path volcano;
    volcano.startNewSubPath (W * 0.12f, H * 0.66f);
    volcano.lineTo (W * 0.27f, H * 0.26f);
    volcano.lineTo (W * 0.33f, H * 0.26f);
    volcano.lineTo (W * 0.50f, H * 0.66f);
    volcano.closeSubPath();
    g.setGradientFill (vertical (Colour (0xFF3B3A2C), H * 0.26f, Colour (0xFF1F2E1E), H * 0.66f));
    g.fillPath (volcano);
    glow (g, {W * 0.30f, H * 0.26f}, 60, Colour (0xAAFF7A2A));
    Dice smoke{7};
    // Fourteen puffs rise from the crater. Puff i has radius 26 + 6i, drifts 14i to the right with
    // up to 10 of jitter either way, climbs 16i, and fades from alpha 0.45 to 0.125 at i = 13.
    for (int i = 0; i < 14; ++i)
    {
        const float r = 26 + (float)i * 6;
        const float x = W * 0.30f + (float)i * 14 + smoke.between (-10, 10);
        const float y = H * 0.22f - (float)i * 16;
        g.setColour (Colour (0xFF6B6F5E).withAlpha (0.45f - (float)i * 0.025f));
        g.fillEllipse (x - r, y - r, r * 2, r * 2);
    }

    g.setColour (Colour (0xFF324A2C));
    g.fillPath (ridge (W, H, H * 0.60f, {{22.0f, 0.004f}, {10.0f, 0.013f}}));
    g.setColour (Colour (0xFF26402A).darker (0.2f));
    // The long-necks are drawn after the far ridge at 60% and before the nearer ridge at 70%,
    // which paints over their lower parts where the two overlap.
    g.fillPath (longNeck ({W * 0.60f, H * 0.60f}, 0.75f));
    g.fillPath (longNeck ({W * 0.80f, H * 0.63f}, 0.55f));
    g.setColour (Colour (0xFF1D3321));
    g.fillPath (ridge (W, H, H * 0.70f, {{16.0f, 0.006f}, {9.0f, 0.021f}}));

    g.setColour (Colour (0xFF14241A));
    g.fillPath (flyer ({W * 0.50f, H * 0.18f}, 0.9f));
    g.fillPath (flyer ({W * 0.58f, H * 0.12f}, 0.55f));

    // Palm feet sit at 102% of the height, below the image, so the trunks rise from beyond the
    // bottom edge.
    palm (g, {W * 0.07f, H * 1.02f}, 560, 60, Colour (0xFF2A2418), Colour (0xFF163020));
    palm (g, {W * 0.93f, H * 1.02f}, 620, -80, Colour (0xFF2A2418), Colour (0xFF133018));
    palm (g, {W * 0.45f, H * 0.86f}, 330, 30, Colour (0xFF231F15), Colour (0xFF1A3820));

    g.setColour (Colour (0xFF0E1C12));
    g.fillPath (hunter ({W * 0.28f, H * 0.80f}, 0.9f));
    g.setColour (Colour (0xFF0F1D12));
    g.fillPath (ridge (W, H, H * 0.88f, {{12.0f, 0.009f}, {6.0f, 0.03f}}));

    Dice fern{42};
    // Seventy fern leaves grow from 10 pixels below the bottom edge. Angles from -0.85 pi to -0.15
    // pi all point upward, since a negative sine moves up in screen coordinates, and lengths run
    // from 60 to 170.
    for (int i = 0; i < 70; ++i)
    {
        const Point<float> base (fern.between (0, W), H + 10);
        const float a = fern.between (-pi * 0.85f, -pi * 0.15f);
        const float len = fern.between (60, 170);
        const Point<float> tip (base.x + std::cos (a) * len, base.y + std::sin (a) * len);
        g.setColour (Colour (0xFF0A1A0E).interpolatedWith (Colour (0xFF24502C), fern.next() * 0.7f));
        g.fillPath (leaf (base, tip, len * 0.12f));
    }

    // A light haze keeps the picture calm behind the panels.
    g.setGradientFill (vertical (Colour (0x00000000), H * 0.5f, Colour (0x66000000), H));
    // The haze gradient is clear above mid-height and deepens toward the bottom.
    g.fillAll();
    return image;
}

// A cat sitting, seen from behind against the moon, tail curled to the right.
Path sittingCat (Point<float> at, float s)
{
    Path p;
    // The body ellipse spans at.y - 170 to at.y + 130, so the cat placed at 0.74 H - 128 ends 2
    // pixels below the top of the wall.
    p.addEllipse (at.x - 120 * s, at.y - 170 * s, 240 * s, 300 * s); // body
    p.addEllipse (at.x - 75 * s, at.y - 290 * s, 150 * s, 140 * s);  // head
    Path ears;
    ears.addTriangle (at.x - 72 * s, at.y - 235 * s, at.x - 60 * s, at.y - 330 * s, at.x - 10 * s, at.y - 280 * s);
    // Mirrored, so listed the other way round: both ears wind as the head does and nothing cancels.
    ears.addTriangle (at.x + 10 * s, at.y - 280 * s, at.x + 60 * s, at.y - 330 * s, at.x + 72 * s, at.y - 235 * s);
    p.addPath (ears);
    Path tail;
    tail.startNewSubPath (at.x + 90 * s, at.y + 100 * s);
    // The tail leaves the lower right of the body and curls up to 60 above at, stroked 34 wide.
    tail.cubicTo (at.x + 230 * s, at.y + 140 * s, at.x + 260 * s, at.y + 10 * s, at.x + 200 * s, at.y - 60 * s);
    Path tailStroke;
    PathStrokeType (34 * s, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (tailStroke, tail);
    p.addPath (tailStroke);
    return p;
}

Path paw (Point<float> c, float s)
{
    Path p;
    // A main pad with four toes above it, placed symmetrically. The outer toes span ±42 to ±78 and
    // sit lower; the inner toes span ±6 to ±42 and sit higher. The toes reach 100 above c and the
    // pad 58 below.
    p.addEllipse (c.x - 46 * s, c.y - 20 * s, 92 * s, 78 * s);
    p.addEllipse (c.x - 78 * s, c.y - 62 * s, 36 * s, 46 * s);
    p.addEllipse (c.x - 42 * s, c.y - 100 * s, 36 * s, 48 * s);
    p.addEllipse (c.x + 6 * s, c.y - 100 * s, 36 * s, 48 * s);
    p.addEllipse (c.x + 42 * s, c.y - 62 * s, 36 * s, 46 * s);
    return p;
}

Image drawCat()
{
    const int w = 1920, h = 1080;
    Image image (Image::ARGB, w, h, true);
    Graphics g (image);
    const float W = (float)w, H = (float)h;

    ColourGradient bg = vertical (Colour (0xFFD4A574), 0, Colour (0xFF7A4F2E), H);
    bg.addColour (0.5, Colour (0xFFBB8B5D));
    g.setGradientFill (bg);
    g.fillAll();

    // A wide soft glow, then a moon disc of radius 230 shaded from centre to edge, both centred
    // 70% across and 34% down.
    glow (g, {W * 0.70f, H * 0.34f}, 520, Colour (0x88FFF1D6));
    g.setGradientFill (radial (Colour (0xFFFFF6E4), {W * 0.70f, H * 0.34f}, Colour (0xFFF2DDB8), 230));
    g.fillEllipse (W * 0.70f - 230, H * 0.34f - 230, 460, 460);

    // The garden wall the cat sits on.
    g.setGradientFill (vertical (Colour (0xFF5A3A22), H * 0.74f, Colour (0xFF3A2414), H));
    // The wall fills the bottom 26% of the picture, from 0.74 H down.
    g.fillRect (0.0f, H * 0.74f, W, H * 0.26f);
    g.setColour (Colour (0x33000000));
    // Four rows of 70 pixels cover 280 of the wall's 280.8 pixels. Odd rows shift 75 to the left
    // for a staggered pattern, and fourteen 150-pixel columns reach 1950, past the 1920 width.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 14; ++col)
        {
            const float bx = (float)col * 150 - (row % 2) * 75.0f;
            // Each brick outline is inset 4 pixels in its 150 by 70 cell, leaving 142 by 62 with
            // corners of 6 and a 3-pixel line.
            g.drawRoundedRectangle (bx + 4, H * 0.74f + (float)row * 70 + 4, 142, 62, 6, 3);
        }

    g.setColour (Colour (0xFF231F20));
    g.fillPath (sittingCat ({W * 0.70f, H * 0.74f - 128}, 1.0f));

    Dice trail{3};
    // Seven prints step 140 to the right and 70 up, alternating 36 above and below that line, with
    // alpha rising from 0.25 to 0.61. Their scale varies by up to 0.02 around 0.42, and each is
    // turned 0.5 radian about its own centre.
    for (int i = 0; i < 7; ++i)
    {
        const float x = W * 0.06f + (float)i * 140;
        const float y = H * 0.70f - (float)i * 70 + ((i % 2) ? 36.0f : -36.0f);
        g.setColour (Colour (0xFF5C3A21).withAlpha (0.25f + 0.06f * (float)i));
        Path p = paw ({x, y}, 0.42f + trail.between (-0.02f, 0.02f));
        p.applyTransform (juce::AffineTransform::rotation (0.5f, x, y));
        g.fillPath (p);
    }

    g.setGradientFill (vertical (Colour (0x00000000), H * 0.55f, Colour (0x55000000), H));
    g.fillAll();
    return image;
}

Path bean (Point<float> c, float s, float angle)
{
    Path p;
    p.addEllipse (c.x - 30 * s, c.y - 20 * s, 60 * s, 40 * s);
    p.applyTransform (juce::AffineTransform::rotation (angle, c.x, c.y));
    return p;
}

Image drawMocha()
{
    const int w = 1920, h = 1080;
    Image image (Image::ARGB, w, h, true);
    Graphics g (image);
    const float W = (float)w, H = (float)h;

    // A diagonal gradient from the top-left to the bottom-right corner, with a middle stop
    // halfway.
    ColourGradient bg (Colour (0xFFE7CFB0), 0, 0, Colour (0xFF6B4A2E), W, H, false);
    bg.addColour (0.5, Colour (0xFFBB8B5D));
    g.setGradientFill (bg);
    g.fillAll();

    // Saucer, cup and the coffee with a heart poured in milk.
    const Point<float> c (W * 0.68f, H * 0.52f);
    g.setColour (Colour (0x40000000));
    // A disc offset 30 to the right and 40 down, drawn first and under the saucer. Then come the
    // saucer of radius 400, the cup of 280 and the coffee of 240, each over the last.
    g.fillEllipse (c.x - 400 + 30, c.y - 400 + 40, 800, 800);
    g.setGradientFill (radial (Colour (0xFFFBF5EC), c, Colour (0xFFD9C7B0), 400));
    g.fillEllipse (c.x - 400, c.y - 400, 800, 800);
    g.setGradientFill (radial (Colour (0xFFFFFFFF), c, Colour (0xFFE0D2C0), 280));
    g.fillEllipse (c.x - 280, c.y - 280, 560, 560);
    // The coffee's gradient centre is moved 40 up and 40 left, so its lightest spot sits
    // off-centre.
    g.setGradientFill (radial (Colour (0xFF8B5A34), c.translated (-40, -40), Colour (0xFF3B2416), 260));
    g.fillEllipse (c.x - 240, c.y - 240, 480, 480);
    g.setColour (Colour (0xFFE9D5BA));
    Path heart;
    // The heart starts at its point 120 below centre, rises on each side through a cubic to the
    // notch 70 above centre, and returns to the point.
    heart.startNewSubPath (c.x, c.y + 120);
    heart.cubicTo (c.x - 200, c.y - 10, c.x - 110, c.y - 170, c.x, c.y - 70);
    heart.cubicTo (c.x + 110, c.y - 170, c.x + 200, c.y - 10, c.x, c.y + 120);
    heart.closeSubPath();
    g.fillPath (heart);
    g.setColour (Colour (0xFF6B4A2E));
    // A 6-wide line down the middle of the heart, from 60 above centre to 100 below.
    g.drawLine (c.x, c.y - 60, c.x, c.y + 100, 6);

    // The handle.
    Path handle;
    // The handle starts 270 to the right of centre, inside the cup's 280 radius. It is painted
    // after the cup, so its end lies over the rim.
    handle.addRoundedRectangle (c.x + 270, c.y - 50, 150, 100, 50);
    g.setGradientFill (vertical (Colour (0xFFFFFFFF), c.y - 50, Colour (0xFFD8C8B4), c.y + 50));
    g.fillPath (handle);

    // Steam rising from the cup.
    g.setColour (Colour (0x55FFFFFF));
    // Three wisps at 80-pixel spacing, each made of two cubics from 300 to 600 above centre,
    // wandering up to 50 to either side.
    for (int i = 0; i < 3; ++i)
    {
        Path steam;
        const float x = c.x - 80 + (float)i * 80;
        steam.startNewSubPath (x, c.y - 300);
        steam.cubicTo (x - 50, c.y - 360, x + 50, c.y - 420, x, c.y - 480);
        steam.cubicTo (x - 40, c.y - 520, x + 30, c.y - 560, x, c.y - 600);
        g.strokePath (steam, PathStrokeType (14, PathStrokeType::curved, PathStrokeType::rounded));
    }

    Dice d{11};
    // Beans are scattered over the left 42% of the width, kept 40 in from the edges, with
    // rotations from 0 to pi and scales from 0.8 to 1.5.
    for (int i = 0; i < 24; ++i)
    {
        const Point<float> p (d.between (40, W * 0.42f), d.between (40, H - 40));
        const float s = d.between (0.8f, 1.5f), a = d.between (0, pi);
        // Each bean's gradient radius is 34 times its scale, a little more than its half length of
        // 30, so the whole ellipse is shaded.
        g.setGradientFill (radial (Colour (0xFF6B4226), p, Colour (0xFF2A170C), 34 * s));
        g.fillPath (bean (p, s, a));
        Path crease;
        crease.startNewSubPath (p.x - 22 * s, p.y);
        crease.quadraticTo (p.x, p.y - 8 * s, p.x + 22 * s, p.y);
        // The crease is drawn in the bean's unrotated frame and then turned by the same angle
        // about the same centre, so it stays along the bean's long axis.
        crease.applyTransform (juce::AffineTransform::rotation (a, p.x, p.y));
        g.setColour (Colour (0xFF1A0E07));
        g.strokePath (crease, PathStrokeType (3.5f * s, PathStrokeType::curved, PathStrokeType::rounded));
    }
    return image;
}

Image drawCrimson()
{
    const int w = 1920, h = 1080;
    Image image (Image::ARGB, w, h, true);
    Graphics g (image);
    const float W = (float)w, H = (float)h;

    g.setGradientFill (radial (Colour (0xFF2A1214), {W * 0.5f, H * 0.45f}, Colour (0xFF0E0E0F), W * 0.7f));
    g.fillAll();

    // Flowing ribbons of crimson, widest in the middle, each a band between two curves.
    for (int i = 0; i < 7; ++i)
    {
        // t runs from 0 to 1 over the seven bands, so the thickness 40 + 50 sin(t pi) is 40 at
        // both ends and 90 for the middle band (i = 3).
        const float t = (float)i / 6.0f;
        // Bands start 30% of the way down and step 8% of the height each.
        const float y0 = H * (0.30f + 0.08f * (float)i);
        const float thick = 40.0f + 50.0f * std::sin (t * pi);
        Path band;
        band.startNewSubPath (-50, y0 + 120);
        band.cubicTo (W * 0.3f, y0 - 220, W * 0.6f, y0 + 260, W + 50, y0 - 80);
        band.lineTo (W + 50, y0 - 80 + thick);
        // The lower edge returns from right to left with its control points pushed further down
        // (by 1.6 and 0.6 times the thickness), so each band's width changes along its length.
        band.cubicTo (W * 0.6f, y0 + 260 + thick * 1.6f, W * 0.3f, y0 - 220 + thick * 0.6f, -50, y0 + 120 + thick);
        band.closeSubPath();
        ColourGradient fill (Colour (0xFF5A1012).withAlpha (0.5f), 0, 0, Colour (0xFF9C2628).withAlpha (0.2f), W, 0,
                             false);
        fill.addColour (0.55, Colour (0xFFD63A3C).withAlpha (0.55f));
        g.setGradientFill (fill);
        g.fillPath (band);
    }
    glow (g, {W * 0.55f, H * 0.5f}, 500, Colour (0x449C2628));

    // Fine diagonal lines over everything.
    g.setColour (Colour (0x0CFFFFFF));
    // 45-degree lines every 14 pixels, each from (x, H) to (x + H, 0). Starting x at -H makes the
    // first lines reach the top-left corner.
    for (float x = -H; x < W; x += 14)
        g.drawLine (x, H, x + H, 0, 1.0f);

    // A vignette: clear at the centre and darkening toward 0.75 W away.
    g.setGradientFill (radial (Colour (0x00000000), {W * 0.5f, H * 0.5f}, Colour (0xAA000000), W * 0.75f));
    g.fillAll();
    return image;
}

Image drawPoppo()
{
    const int w = 1920, h = 1080;
    Image image (Image::ARGB, w, h, true);
    Graphics g (image);
    const float W = (float)w, H = (float)h;
    const Colour lime (0xFFA7E00B), pink (0xFFEE1489);

    g.setGradientFill (vertical (Colour (0xFF141414), 0, Colour (0xFF050505), H));
    g.fillAll();

    // Halftone dots growing towards the corners: lime at the top left, pink at the bottom right.
    for (float y = 12; y < H; y += 24)
        for (float x = 12; x < W; x += 24)
        {
            // Dot centres lie on a 24-pixel grid offset 12 from the edges. Closeness falls
            // linearly from 1 at a corner to 0 at 0.45 W = 864 pixels away: the dot at (12, 12) is
            // about 17 pixels from its corner, giving a radius near 8.8, and dots more than 864
            // away get none.
            const float toTopLeft = 1.0f - std::min (1.0f, std::hypot (x, y) / (W * 0.45f));
            const float toBottomRight = 1.0f - std::min (1.0f, std::hypot (W - x, H - y) / (W * 0.45f));
            // The diagonal is about 2203 pixels, more than twice 864, so no dot is drawn in both
            // colours.
            if (toTopLeft > 0)
            {
                g.setColour (lime.withAlpha (0.8f));
                const float r = 9.0f * toTopLeft;
                g.fillEllipse (x - r, y - r, r * 2, r * 2);
            }
            if (toBottomRight > 0)
            {
                g.setColour (pink.withAlpha (0.8f));
                const float r = 9.0f * toBottomRight;
                g.fillEllipse (x - r, y - r, r * 2, r * 2);
            }
        }

    // Bold stripes across the middle.
    for (int i = 0; i < 3; ++i)
    {
        Path stripe;
        const float x = W * 0.35f + (float)i * 130;
        // Each stripe is 60 wide and slants 420 to the left from top to bottom. The middle one (i
        // = 1) is pink, the others lime, and each fades along the slant.
        stripe.addQuadrilateral (x, 0, x + 60, 0, x - 420, H, x - 480, H);
        g.setGradientFill (ColourGradient ((i == 1 ? pink : lime).withAlpha (0.85f), x, 0,
                                           (i == 1 ? pink : lime).withAlpha (0.15f), x - 450, H, false));
        g.fillPath (stripe);
    }

    // Rings and a zigzag.
    g.setColour (pink);
    // Two concentric rings centred 72% across and 30% down: pink with radius 160 and width 22,
    // lime with radius 90 and width 12.
    g.drawEllipse (W * 0.72f - 160, H * 0.30f - 160, 320, 320, 22);
    g.setColour (lime);
    g.drawEllipse (W * 0.72f - 90, H * 0.30f - 90, 180, 180, 12);
    Path zig;
    zig.startNewSubPath (W * 0.58f, H * 0.78f);
    // Ten 60-pixel steps, with odd points rising 50, so the line ends at its starting height 600
    // to the right.
    for (int i = 1; i <= 10; ++i)
        zig.lineTo (W * 0.58f + (float)i * 60, H * 0.78f + ((i % 2) ? -50.0f : 0.0f));
    g.strokePath (zig, PathStrokeType (14, PathStrokeType::mitered, PathStrokeType::square));

    Dice d{5};
    // Twelve four-pointed stars placed anywhere on the picture, with inner radius 35% of the
    // outer, each turned by a random angle and alternating pink and lime.
    for (int i = 0; i < 12; ++i)
    {
        const Point<float> c (d.between (0, W), d.between (0, H));
        const float r = d.between (10, 28);
        Path star;
        star.addStar (c, 4, r * 0.35f, r, d.between (0, pi));
        g.setColour ((i % 2) ? lime : pink);
        g.fillPath (star);
    }
    return image;
}

Image drawPawIcon()
{
    Image image (Image::ARGB, 221, 219, true);
    Graphics g (image);
    // The image is 221 by 219, with the paw centred across at 110.5. At scale 1.02 the toes reach
    // up to y 26 and the pad down to about 187.
    Path p = paw ({110.5f, 128.0f}, 1.02f);
    g.setGradientFill (vertical (Colour (0xFFF7B046), 10, Colour (0xFFE08A0A), 209));
    g.fillPath (p);
    g.setColour (Colour (0xFF9A5A06));
    // A 2-pixel outline stroked over the gradient fill.
    g.strokePath (p, PathStrokeType (2.0f));
    return image;
}

// The letters of the wordmark as centre lines, each in its box (x, width); the "V" is the accent part.
struct Wordmark
{
    // The top and bottom of the stroked letters. The centre lines run half a stroke inside, from
    // 113 to 378.
    static constexpr float top = 80.0f, bottom = 411.0f, stroke = 66.0f;

    static Path letters (bool accentPart)
    {
        const float t = top + stroke * 0.5f, b = bottom - stroke * 0.5f, m = (t + b) * 0.5f;
        Path lines;
        float x = 60.0f;
        const float gap = 82.0f;
        // Returns the centre-line x range of a letter of the given width, inset by half a stroke,
        // and moves x past the letter and its gap. The M at 60 with width 380 gives 93 to 407 and
        // moves x to 522.
        const auto box = [&] (float width)
        {
            const float x0 = x + stroke * 0.5f, x1 = x + width - stroke * 0.5f;
            x += width + gap;
            return std::make_pair (x0, x1);
        };
        Path silver, accent;
        {
            auto [x0, x1] = box (380); // M
            silver.startNewSubPath (x0, b);
            silver.lineTo (x0, t);
            // The middle of the M comes down to 70 above the bottom line.
            silver.lineTo ((x0 + x1) * 0.5f, b - 70);
            silver.lineTo (x1, t);
            silver.lineTo (x1, b);
        }
        {
            auto [x0, x1] = box (stroke); // I
            silver.startNewSubPath (x0, t);
            silver.lineTo (x1, b);
        }
        {
            auto [x0, x1] = box (360); // V
            accent.startNewSubPath (x0, t);
            accent.lineTo ((x0 + x1) * 0.5f, b);
            accent.lineTo (x1, t);
        }
        {
            auto [x0, x1] = box (360); // O
            silver.addEllipse (x0, t, x1 - x0, b - t);
        }
        {
            auto [x0, x1] = box (300); // R
            // The R's bowl is a straight top to 55% across, then a half circle from its top down
            // to the middle height, then a line back to the stem. The leg starts 20 to the left of
            // where the bowl ends.
            const float bowl = x0 + (x1 - x0) * 0.55f;
            silver.startNewSubPath (x0, b);
            silver.lineTo (x0, t);
            silver.lineTo (bowl, t);
            silver.addCentredArc (bowl, (t + m) * 0.5f, (m - t) * 0.5f, (m - t) * 0.5f, 0, 0, pi);
            silver.lineTo (x0, m);
            silver.startNewSubPath (bowl - 20, m);
            silver.lineTo (x1, b);
        }
        {
            auto [x0, x1] = box (360); // A
            silver.startNewSubPath (x0, b);
            silver.lineTo ((x0 + x1) * 0.5f, t);
            silver.lineTo (x1, b);
            // The crossbar sits 35% of the height up from the bottom line, running from 22% in on
            // each side.
            silver.startNewSubPath (x0 + (x1 - x0) * 0.22f, b - (b - t) * 0.35f);
            silver.lineTo (x1 - (x1 - x0) * 0.22f, b - (b - t) * 0.35f);
        }
        Path outline;
        // Bevelled joins and butt ends of width stroke turn the chosen centre lines into one
        // fillable outline. silver holds every letter but the V, and accent holds only the V.
        PathStrokeType (stroke, PathStrokeType::beveled, PathStrokeType::butt)
            .createStrokedPath (outline, accentPart ? accent : silver);
        return outline;
    }
};

Image drawLogoSilver()
{
    Image image (Image::ARGB, 2338, 491, true);
    Graphics g (image);
    const auto letters = Wordmark::letters (false);
    // The gradient spans the letters' own top and bottom (80 to 411), so the stops from 0.40 to
    // 0.60 fall across the middle of the letters.
    ColourGradient silver = vertical (Colour (0xFFFFFFFF), Wordmark::top, Colour (0xFFEDEEF2), Wordmark::bottom);
    silver.addColour (0.40, Colour (0xFFC3C6CC));
    silver.addColour (0.52, Colour (0xFF8A8E96));
    silver.addColour (0.60, Colour (0xFFB5B8BF));
    silver.addColour (0.85, Colour (0xFFDCDEE3));
    // A soft shadow under the letters gives the metal an edge on light and dark grounds alike.
    g.setColour (Colour (0x66202226));
    // The shadow is the same outline 7 pixels lower, filled before the metal, so only its lower
    // edge shows.
    g.fillPath (letters, juce::AffineTransform::translation (0, 7));
    g.setGradientFill (silver);
    g.fillPath (letters);
    return image;
}

Image drawLogoAccentMask()
{
    // Same size and outline coordinates as the silver logo, so the white V lines up with the gap
    // left in it.
    Image image (Image::ARGB, 2338, 491, true);
    Graphics g (image);
    g.setColour (Colour (0xFFFFFFFF));
    g.fillPath (Wordmark::letters (true));
    return image;
}

bool write (const Image& image, const juce::File& file)
{
    // Deleted first because a FileOutputStream on an existing file writes from its end, which
    // would append the new PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // True only if the file opened and the whole PNG was written.
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 for a missing argument, 1 at the first picture that can't be written, and 0 when
    // all were written.
    if (argc < 2)
    {
        std::cerr << "usage: MivoraPictures <output folder>\n";
        return 2;
    }
    // The folder is resolved against the working directory and created if needed. A failure there
    // shows up as a write failure below.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    // Output names paired with the functions that draw them. Each is drawn, written and its full
    // path printed, in this order.
    const std::pair<const char*, std::function<Image()>> pictures[] = {
        {"dino_jungle_bg.png", drawDinoJungle},     {"cat_background.png", drawCat},
        {"mocha_background.png", drawMocha},        {"crimson_background.png", drawCrimson},
        {"poppo_background.png", drawPoppo},        {"paw_icon.png", drawPawIcon},
        {"logo_mivora_silver.png", drawLogoSilver}, {"logo_mivora_accent_mask.png", drawLogoAccentMask},
    };
    for (const auto& [name, draw] : pictures)
    {
        if (!write (draw(), folder.getChildFile (name)))
        {
            std::cerr << "could not write " << name << "\n";
            return 1;
        }
        std::cout << folder.getChildFile (name).getFullPathName() << "\n";
    }
    return 0;
}
