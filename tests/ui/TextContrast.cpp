/*
 * Paints a component tree through a software renderer subclass that records, for every glyph, its
 * cell in the image, its final colour and the median colour already in that cell, then scores the
 * pair by relative-luminance contrast. The recorder keeps its own stack of transform, colour,
 * layer opacity and font beside the renderer's, moved by the same calls, because drawGlyph only
 * receives a glyph-local transform. findUnreadableText maps each glyph below the threshold to the
 * deepest visible component under its cell centre and keeps the worst glyph of each enabled
 * component, in first-met order.
 */
#include "ui/TextContrast.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <cmath>
#include <map>
#include <typeinfo>

namespace uitest
{
namespace
{
// Converts an 8-bit channel to linear light: 0 stays 0 on the straight segment, and 255 gives c =
// 1 and pow(1, 2.4) = 1.
double linear (juce::uint8 channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}

// Weighted sum of the linear channels, so white scores 1 and black 0.
double luminance (juce::Colour c)
{
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

// The software renderer with a record of each glyph. The renderer keeps its state to itself, so
// the transform, colour, opacity and transparency layers are followed here beside it.
class GlyphRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    GlyphRecorder (const juce::Image& target, std::vector<DrawnGlyph>& out)
        : juce::LowLevelGraphicsSoftwareRenderer (target), image (target), glyphs (out)
    {
    }

    void setOrigin (juce::Point<int> o) override
    {
        // The new origin applies before everything already accumulated, so a child's local offset
        // is carried through its parents' transforms.
        top().transform = juce::AffineTransform::translation (o).followedBy (top().transform);
        LowLevelGraphicsSoftwareRenderer::setOrigin (o);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        top().transform = t.followedBy (top().transform);
        LowLevelGraphicsSoftwareRenderer::addTransform (t);
    }
    void saveState() override
    {
        // Pushes a copy of the tracked state and calls the base renderer too, so both stacks move
        // together.
        states.push_back (top());
        LowLevelGraphicsSoftwareRenderer::saveState();
    }
    void restoreState() override
    {
        // The first entry is never popped, so top() always has an element even when restores
        // outnumber saves.
        if (states.size() > 1)
            states.pop_back();
        LowLevelGraphicsSoftwareRenderer::restoreState();
    }
    void beginTransparencyLayer (float opacity) override
    {
        states.push_back (top());
        // Layers nest by multiplying: a 0.5 layer inside another 0.5 layer leaves text at 0.25 of
        // its alpha.
        top().layerOpacity *= opacity;
        LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    }
    void endTransparencyLayer() override
    {
        if (states.size() > 1)
            states.pop_back();
        LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
    }
    void setFill (const juce::FillType& fill) override
    {
        // A non-colour fill, such as a gradient, is tracked by its base colour with the fill's
        // opacity as alpha.
        top().colour = fill.isColour() ? fill.colour : fill.colour.withAlpha (fill.getOpacity());
        LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }
    void setOpacity (float opacity) override
    {
        top().colour = top().colour.withAlpha (opacity);
        LowLevelGraphicsSoftwareRenderer::setOpacity (opacity);
    }
    void setFont (const juce::Font& font) override
    {
        top().font = font;
        LowLevelGraphicsSoftwareRenderer::setFont (font);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        // Recorded before the base renderer draws, so the pixels read are what the glyph lands on,
        // not the glyph itself.
        record (t);
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Colour colour{juce::Colours::black};
        float layerOpacity = 1.0f;
        juce::Font font;
    };
    State& top() { return states.back(); }

    void record (const juce::AffineTransform& glyphTransform)
    {
        const auto& s = top();
        // The glyph's own transform applies first, then the accumulated one, giving the glyph's
        // baseline origin in image pixels.
        const auto whole = glyphTransform.followedBy (s.transform);
        const auto origin = juce::Point<float>().transformedBy (whole);
        // Scales the font height by the transform's linear scale: a uniform scale of 2 has
        // determinant 4, whose square root restores 2.
        const float height = s.font.getHeight() * std::sqrt (std::abs (s.transform.getDeterminant()));
        // Where the glyph's ink lies: above the baseline, about half the font height wide.
        const auto cell = juce::Rectangle<float> (origin.x, origin.y - 0.7f * height, 0.5f * height, 0.7f * height)
                              .getSmallestIntegerContainer()
                              .getIntersection (image.getBounds());
        // A cell wholly outside the image is skipped, which also keeps the median below from
        // reading an empty vector.
        if (cell.isEmpty())
            return;

        // The median of what lies beneath, so a neighbour's ink does not count as background.
        std::vector<juce::Colour> beneath;
        for (int y = cell.getY(); y < cell.getBottom(); ++y)
            for (int x = cell.getX(); x < cell.getRight(); ++x)
                beneath.push_back (image.getPixelAt (x, y));
        // A partial sort by luminance puts the median at index size/2: a 7 by 10 cell gives 70
        // pixels and picks index 35.
        std::nth_element (beneath.begin(), beneath.begin() + (long)beneath.size() / 2, beneath.end(),
                          [] (juce::Colour a, juce::Colour b) { return luminance (a) < luminance (b); });
        // A transparent image reads as black beneath: the editor always paints what it draws on.
        const auto background = juce::Colours::black.overlaidWith (beneath[beneath.size() / 2]);
        // The glyph colour, its alpha scaled by the layer opacity, is composited over that
        // background so the ratio compares two opaque colours.
        const auto ink = background.overlaidWith (s.colour.withMultipliedAlpha (s.layerOpacity));
        glyphs.push_back ({cell, ink, background, contrastRatio (ink, background)});
    }

    juce::Image image;
    std::vector<DrawnGlyph>& glyphs;
    std::vector<State> states{State{}};
};
} // namespace

// Symmetric in its arguments: white against black gives (1 + 0.05) / (0 + 0.05) = 21, and
// identical colours give 1.
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

std::vector<DrawnGlyph> paintAndRecordGlyphs (juce::Component& component, juce::Image* paintedImage)
{
    // At least 1 by 1, so a component of zero size still gets an image; the true argument starts
    // it cleared.
    juce::Image image (juce::Image::ARGB, juce::jmax (component.getWidth(), 1), juce::jmax (component.getHeight(), 1),
                       true, juce::SoftwareImageType());
    std::vector<DrawnGlyph> glyphs;
    {
        GlyphRecorder recorder (image, glyphs);
        juce::Graphics g (recorder);
        // Passing false keeps the component's own alpha level, so a faded component is measured as
        // faded.
        component.paintEntireComponent (g, false);
    }
    if (paintedImage != nullptr)
        *paintedImage = image;
    return glyphs;
}

juce::Component* deepestVisibleAt (juce::Component& root, juce::Point<int> point)
{
    // Children are scanned from the last, which paints on top, so the topmost visible child under
    // the point wins; the point is shifted into that child's coordinates before descending.
    for (int i = root.getNumChildComponents(); --i >= 0;)
    {
        auto* child = root.getChildComponent (i);
        if (child->isVisible() && child->getBounds().contains (point))
            return deepestVisibleAt (*child, point - child->getPosition());
    }
    return &root;
}

juce::String describe (const juce::Component& component)
{
    juce::String text;
    if (auto* label = dynamic_cast<const juce::Label*> (&component))
        text = label->getText();
    else if (auto* button = dynamic_cast<const juce::Button*> (&component))
        text = button->getButtonText();
    else if (auto* box = dynamic_cast<const juce::ComboBox*> (&component))
        text = box->getText();
    else if (auto* editor = dynamic_cast<const juce::TextEditor*> (&component))
        text = editor->getText();
    juce::String where;
    // Walks up to the top-level parent, prepending each type name, so the path reads outermost
    // first and ends with a slash.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        int status = 0;
        // On success status is 0 and the buffer is malloc'd; otherwise the raw typeid name is used
        // and name is null, which free accepts.
        char* name = abi::__cxa_demangle (typeid (*c).name(), nullptr, nullptr, &status);
        where = juce::String (status == 0 ? name : typeid (*c).name()) + "/" + where;
        std::free (name);
    }
    return "\"" + text + "\" " + component.getName() + " in " + where;
}

std::vector<ContrastFailure> findUnreadableText (juce::Component& root, double minimum)
{
    // The worst glyph of each component.
    std::map<juce::Component*, DrawnGlyph> worst;
    std::vector<juce::Component*> order;
    // The image has the root's size and origin, so each glyph's cell centre is a point in the
    // root's coordinates.
    for (const auto& glyph : paintAndRecordGlyphs (root))
    {
        if (glyph.contrast >= minimum)
            continue;
        auto* at = deepestVisibleAt (root, glyph.cell.getCentre());
        if (at == nullptr || !at->isEnabled())
            continue;
        auto found = worst.find (at);
        if (found == worst.end())
        {
            // order keeps first appearance, so failures are listed in paint order rather than by
            // pointer value.
            order.push_back (at);
            worst[at] = glyph;
        }
        else if (glyph.contrast < found->second.contrast)
        {
            // Only a strictly lower ratio replaces the stored glyph, so on a tie the earlier
            // painted glyph stays.
            found->second = glyph;
        }
    }
    std::vector<ContrastFailure> failures;
    for (auto* at : order)
        failures.push_back ({describe (*at), worst[at]});
    return failures;
}
} // namespace uitest
