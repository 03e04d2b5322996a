#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "presets/InstrumentEqPresets.h"
#include "ui/PanelTestSupport.h"
#include "ui/toolkit/Dialogs.h"
#include "ui/views/InstrumentEqView.h"

using Rect = juce::Rectangle<int>;
using paneltest::natural;
using paneltest::setFromOutside;

namespace
{
const char* bandId (int k)
{
    static const char* ids[] = {"instrument_eq_band0_gain", "instrument_eq_band1_gain", "instrument_eq_band2_gain",
                                "instrument_eq_band3_gain", "instrument_eq_band4_gain", "instrument_eq_band5_gain",
                                "instrument_eq_band6_gain"};
    return ids[k];
}

// Category indices of the table.
constexpr int general = 0, piano = 2, keyboards = 3, bass = 4, guitar = 5;

juce::String presetsJson (std::initializer_list<std::tuple<const char*, const char*, const char*>> presets)
{
    juce::StringArray elements;
    for (const auto& [name, category, bands] : presets)
        elements.add (juce::String ("{\"name\": \"") + name + "\", \"category\": \"" + category +
                      "\", \"bands\": " + bands + "}");
    return "[" + elements.joinIntoString (", ") + "]";
}

struct InstrumentEqViewTest : paneltest::PanelTest
{
    std::unique_ptr<InstrumentEqView> build()
    {
        auto view = std::make_unique<InstrumentEqView> (tree);
        view->setSize (1176, 528);
        return view;
    }

    InstrumentEqGains gains()
    {
        InstrumentEqGains g{};
        for (int k = 0; k < numInstrumentEqBands; ++k)
            g[(size_t)k] = natural (tree, bandId (k));
        return g;
    }
    void setGains (const InstrumentEqGains& g)
    {
        for (int k = 0; k < numInstrumentEqBands; ++k)
            setFromOutside (tree, bandId (k), g[(size_t)k]);
    }

    static void writeFile (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }
    static void writePresets (const juce::String& json) { writeFile (getInstrumentEqPresetsFile(), json); }
    static juce::var lastUsed() { return juce::JSON::parse (getInstrumentEqLastUsedFile()); }
    static juce::var savedPresets() { return juce::JSON::parse (getInstrumentEqPresetsFile()); }

    // The item texts joined by "|".
    static std::string listedNames (InstrumentEqView& view)
    {
        juce::StringArray names;
        for (int i = 0; i < view.presetBox.getNumItems(); ++i)
            names.add (view.presetBox.getItemText (i));
        return names.joinIntoString ("|").toStdString();
    }
    static void choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }
};

// A key as the dialog hears it from its window: its buttons answer their keys.
bool pressKey (juce::Component& dialog, int keyCode)
{
    return dialog.keyPressed (juce::KeyPress (keyCode));
}

InstrumentEqGains gainsOf (const juce::var& array)
{
    InstrumentEqGains g{};
    for (int k = 0; k < numInstrumentEqBands && k < array.size(); ++k)
        g[(size_t)k] = (float)(double)array[k];
    return g;
}

::testing::AssertionResult sameGains (const InstrumentEqGains& actual, const InstrumentEqGains& expected)
{
    for (size_t k = 0; k < actual.size(); ++k)
        if (std::abs (actual[k] - expected[k]) > 1.0e-3f)
            return ::testing::AssertionFailure() << "band " << k << ": " << actual[k] << " instead of " << expected[k];
    return ::testing::AssertionSuccess();
}
} // namespace

// Every bounds figure of the page at the size the editor gives it, with seven and with three
// bands, and a size too small for anything.
TEST_F (InstrumentEqViewTest, Layout)
{
    setFromOutside (tree, "instrument_eq_category", (float)guitar);
    auto view = build();
    auto& v = *view;
    ASSERT_EQ (v.getNumBandSliders(), 7);

    // At 1176 x 528: the selectors along the top inside a 16-pixel margin, then eight columns of
    // 143 (seven bands and the volume), each 10 pixels in from its sides.
    const struct
    {
        const char* name;
        juce::Component& component;
        Rect expected;
    } guitarRows[] = {
        {"category", v.categoryBox, {16, 16, 200, 28}},
        {"presets", v.presetBox, {800, 16, 260, 28}},
        {"+", v.saveButton, {1066, 16, 28, 28}},
        {"DELETE", v.deleteButton, {1100, 16, 60, 28}},
        {"band 1", v.getBandSlider (0), {26, 60, 123, 432}},
        {"band 2", v.getBandSlider (1), {169, 60, 123, 432}},
        {"band 7", v.getBandSlider (6), {884, 60, 123, 432}},
        {"band 1 label", v.getBandLabel (0), {26, 492, 123, 20}},
        {"band 7 label", v.getBandLabel (6), {884, 492, 123, 20}},
        {"volume", v.volumeSlider, {1027, 60, 123, 432}},
        {"volume label", v.getVolumeLabel(), {1027, 492, 123, 20}},
    };
    for (const auto& row : guitarRows)
        EXPECT_EQ (row.component.getBounds(), row.expected) << row.name;

    choose (v.categoryBox, keyboards + 1);
    ASSERT_EQ (v.getNumBandSliders(), 3);
    const struct
    {
        const char* name;
        juce::Component& component;
        Rect expected;
    } keyboardRows[] = {
        {"band 1", v.getBandSlider (0), {26, 60, 266, 432}},       {"band 3", v.getBandSlider (2), {598, 60, 266, 432}},
        {"band 3 label", v.getBandLabel (2), {598, 492, 266, 20}}, {"volume", v.volumeSlider, {884, 60, 266, 432}},
        {"volume label", v.getVolumeLabel(), {884, 492, 266, 20}}, {"DELETE", v.deleteButton, {1100, 16, 60, 28}},
    };
    for (const auto& row : keyboardRows)
        EXPECT_EQ (row.component.getBounds(), row.expected) << "Keyboards: " << row.name;

    // 268 wide: the category takes 200, the gap 16, DELETE the 52 that remain.
    v.setSize (300, 40);
    EXPECT_EQ (v.categoryBox.getBounds(), Rect (16, 16, 200, 8));
    EXPECT_EQ (v.deleteButton.getBounds(), Rect (232, 16, 52, 8));
    EXPECT_EQ (v.saveButton.getWidth(), 0);
    EXPECT_EQ (v.presetBox.getWidth(), 0);
    EXPECT_EQ (v.volumeSlider.getBounds(), Rect (227, 24, 47, 0));

    v.setSize (10, 10);
    for (auto* c : v.getChildren())
    {
        EXPECT_EQ (c->getWidth(), 0);
        EXPECT_EQ (c->getHeight(), 0);
    }
}

// The category selector starts at the parameter's category; the sliders and labels follow the
// category table, and the preset selector starts with nothing chosen and DELETE hidden.
TEST_F (InstrumentEqViewTest, BuiltForTheParameterCategory)
{
    writePresets (presetsJson ({{"Warm", "Bass", "[1,2,3,4,5,6,7]"}}));
    setFromOutside (tree, "instrument_eq_category", (float)bass);
    auto view = build();

    EXPECT_EQ (view->getCurrentCategory(), bass);
    EXPECT_EQ (view->categoryBox.getText(), "Bass");
    EXPECT_EQ (view->categoryBox.getNumItems(), 6);
    const juce::StringArray expectedItems{"General", "Acoustic Guitar", "Piano", "Keyboards", "Bass", "Guitar"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (view->categoryBox.getItemText (i), expectedItems[i]);
        EXPECT_EQ (view->categoryBox.getItemId (i), i + 1);
    }

    const juce::StringArray bassBands{"Sub Bass", "More Bass", "Mids", "Fretness", "Growl", "Brilliance", "Buzz"};
    ASSERT_EQ (view->getNumBandSliders(), 7);
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_EQ (view->getBandLabel (k).getText(), bassBands[k]);
        auto& slider = view->getBandSlider (k);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (slider.getMinimum(), -12.0);
        EXPECT_EQ (slider.getMaximum(), 12.0);
    }
    EXPECT_EQ (view->getVolumeLabel().getText(), "Output Volume");

    EXPECT_EQ (listedNames (*view), "Warm");
    EXPECT_EQ (view->presetBox.getSelectedId(), 0);
    EXPECT_EQ (view->presetBox.getTextWhenNothingSelected(), "Instrument EQ Presets");
    EXPECT_EQ (view->presetBox.getTextWhenNoChoicesAvailable(), "No saved presets for this category");
    EXPECT_FALSE (view->deleteButton.isVisible());
    EXPECT_EQ (view->saveButton.getTooltip(), "Save the current band settings as a named preset for this category");
    EXPECT_EQ (view->deleteButton.getTooltip(), "Delete the selected preset");
}

// A run of category switches: each stores all seven gains of the category the EQ is tuned for
// under its name, writes the category, restores the new category's seven gains (zeros when never
// stored), rebuilds the sliders and lists the new category's presets with none chosen. The last
// rows change the category from outside first, as host automation would.
TEST_F (InstrumentEqViewTest, CategorySwitchStoresAndRestoresTheBands)
{
    writePresets (presetsJson ({{"Keys A", "Keyboards", "[1]"},
                                {"Lead", "Guitar", "[2]"},
                                {"keys lower", "keyboards", "[3]"},
                                {"Keys B", "Keyboards", "[4]"}}));
    writeFile (getInstrumentEqLastUsedFile(), "{\"Keyboards\": [3, -3, 1.5, 2, 4, 5, 6], \"Piano\": \"not an array\"}");

    const InstrumentEqGains guitarGains{1, 2, 3, 4, 5, 6, 7};
    const InstrumentEqGains keyboardsStored{3, -3, 1.5f, 2, 4, 5, 6};
    const InstrumentEqGains bassGains{-1, -2, -3, -4, -5, -6, -7};
    const InstrumentEqGains zeros{};

    setFromOutside (tree, "instrument_eq_category", (float)guitar);
    setGains (guitarGains);
    auto view = build();
    choose (view->presetBox, 1);
    EXPECT_TRUE (view->deleteButton.isVisible());
    setGains (guitarGains); // choosing the preset changed them

    const struct Row
    {
        const char* step;
        std::function<void()> before;
        int chosen;
        std::map<juce::String, InstrumentEqGains> stored;
        InstrumentEqGains after;
        int sliders, sliderWidth;
        std::string listed;
        const char* firstBand;
        const char* notStored = nullptr;
    } rows[] = {
        {"Guitar to Keyboards",
         [] {},
         keyboards,
         {{"Guitar", guitarGains}},
         keyboardsStored,
         3,
         266,
         "Keys A|Keys B",
         "Warmth"},
        {"Keyboards to Piano, stored as no array",
         [] {},
         piano,
         {{"Guitar", guitarGains}, {"Keyboards", keyboardsStored}},
         zeros,
         5,
         170,
         "",
         "Rumble"},
        {"Piano to Guitar",
         [] {},
         guitar,
         {{"Piano", zeros}, {"Guitar", guitarGains}},
         guitarGains,
         7,
         123,
         "Lead",
         "Sub Bass"},
        // The page still shows Guitar; the EQ is tuned for Bass now.
        {"outside to Bass, then General",
         [&]
         {
             setFromOutside (tree, "instrument_eq_category", (float)bass);
             setGains (bassGains);
         },
         general,
         {{"Bass", bassGains}, {"Guitar", guitarGains}},
         zeros,
         6,
         143,
         "",
         "Sub Bass"},
        {"outside to Keyboards, then Keyboards again",
         [&]
         {
             setFromOutside (tree, "instrument_eq_category", (float)keyboards);
             setGains (bassGains);
         },
         keyboards,
         {{"Keyboards", bassGains}, {"Bass", bassGains}},
         bassGains,
         3,
         266,
         "Keys A|Keys B",
         "Warmth",
         "General"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.step);
        row.before();
        choose (view->categoryBox, row.chosen + 1);

        EXPECT_EQ (natural (tree, "instrument_eq_category"), (float)row.chosen);
        EXPECT_EQ (view->getCurrentCategory(), row.chosen);
        const auto file = lastUsed();
        for (const auto& [name, expected] : row.stored)
        {
            EXPECT_EQ (file[juce::Identifier (name)].size(), 7) << name;
            EXPECT_TRUE (sameGains (gainsOf (file[juce::Identifier (name)]), expected)) << name;
        }
        if (row.notStored != nullptr)
        {
            EXPECT_FALSE (file.getDynamicObject()->hasProperty (row.notStored)) << row.notStored;
        }
        EXPECT_TRUE (sameGains (gains(), row.after));

        ASSERT_EQ (view->getNumBandSliders(), row.sliders);
        EXPECT_EQ (view->getBandSlider (0).getWidth(), row.sliderWidth);
        EXPECT_EQ (view->getBandLabel (0).getText(), row.firstBand);
        EXPECT_EQ (listedNames (*view), row.listed);
        EXPECT_EQ (view->presetBox.getSelectedId(), 0);
        EXPECT_FALSE (view->deleteButton.isVisible());
    }
    EXPECT_EQ (lastUsed()["Piano"].size(), 7) << "the wrong shape was replaced";
}

// Host automation of the category changes the EQ, not this page.
TEST_F (InstrumentEqViewTest, SelectorDoesNotFollowTheParameter)
{
    setFromOutside (tree, "instrument_eq_category", (float)guitar);
    auto view = build();
    setFromOutside (tree, "instrument_eq_category", (float)keyboards);
    // Time for a change to arrive, were the page following it.
    uitest::runMessageLoop (250);
    EXPECT_EQ (view->categoryBox.getText(), "Guitar");
    EXPECT_EQ (view->getNumBandSliders(), 7);
    EXPECT_FALSE (getInstrumentEqLastUsedFile().exists());
}

// Choosing a listed preset sets all seven bands, a stored +20 dB as +12; a gain that is not a
// finite number never reaches a parameter.
TEST_F (InstrumentEqViewTest, ChoosingAPresetAppliesItsSevenGains)
{
    writePresets (presetsJson ({{"Loud", "Keyboards", "[20, -30, 1, 2, 3, 4, 5]"},
                                {"Odd", "Keyboards", "[\"nan\", \"inf\", 1e999, -1e999, \"2.5\", null, true]"}}));
    setFromOutside (tree, "instrument_eq_category", (float)keyboards);
    auto view = build();
    ASSERT_EQ (listedNames (*view), "Loud|Odd");

    choose (view->presetBox, 1);
    EXPECT_TRUE (sameGains (gains(), {12, -12, 1, 2, 3, 4, 5}));
    EXPECT_EQ (natural (tree, "instrument_eq_category"), (float)keyboards);
    EXPECT_TRUE (view->deleteButton.isVisible());

    choose (view->presetBox, 2);
    for (float g : gains())
    {
        EXPECT_TRUE (std::isfinite (g));
        EXPECT_LE (std::abs (g), 12.0f);
    }
    EXPECT_FLOAT_EQ (natural (tree, bandId (4)), 2.5f);

    setGains ({1, 1, 1, 1, 1, 1, 1});
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    view->setBandGains ({nan, inf, -inf, 2, 2, 2, 2});
    EXPECT_TRUE (sameGains (gains(), {1, 1, 1, 2, 2, 2, 2}));

    choose (view->presetBox, 0);
    EXPECT_FALSE (view->deleteButton.isVisible());
}

// "+" and Return save the current gains under the trimmed name in the shown category, chosen
// without being applied; Escape, a blank name and DELETE; the file follows each change.
TEST_F (InstrumentEqViewTest, SaveAndDelete)
{
    UI_NEEDS_DISPLAY();
    writePresets (presetsJson ({{"Lead", "Guitar", "[1, 1, 1, 1, 1, 1, 1]"}, {"Other", "Piano", "[2]"}}));
    setFromOutside (tree, "instrument_eq_category", (float)guitar);
    auto view = build();
    const InstrumentEqGains current{-4, 3, 2, 1, 0.5f, -1, 9};
    setGains (current);

    const auto answer = [&] (const juce::String& name, int key)
    {
        view->saveButton.triggerClick();
        uitest::runMessageLoopUntil ([&] { return view->getSaveDialog() != nullptr; });
        auto* dialog = view->getSaveDialog();
        if (dialog == nullptr)
            return false;
        EXPECT_EQ (dialog->getName(), "Save Instrument EQ Preset");
        EXPECT_EQ (dialog->getTextEditorContents ("name"), "My Preset");
        EXPECT_TRUE (dialog->isCurrentlyModal());
        dialog->getTextEditor ("name")->setText (name);
        EXPECT_TRUE (pressKey (*dialog, key));
        uitest::runMessageLoopUntil ([&] { return view->getSaveDialog() == nullptr; });
        return view->getSaveDialog() == nullptr;
    };

    ASSERT_TRUE (answer ("Ignored", juce::KeyPress::escapeKey));
    ASSERT_TRUE (answer ("   ", juce::KeyPress::returnKey));
    EXPECT_EQ (savedPresets().size(), 2) << "nothing written";
    EXPECT_EQ (view->getLimitMessage(), nullptr);

    ASSERT_TRUE (answer ("  Lead  ", juce::KeyPress::returnKey));
    EXPECT_TRUE (sameGains (gains(), current)) << "choosing the new preset applies nothing";
    EXPECT_EQ (listedNames (*view), "Lead|Lead");
    EXPECT_EQ (view->presetBox.getSelectedId(), 2);
    EXPECT_TRUE (view->deleteButton.isVisible());
    auto file = savedPresets();
    ASSERT_EQ (file.size(), 3);
    EXPECT_EQ (file[2]["name"].toString(), "Lead");
    EXPECT_EQ (file[2]["category"].toString(), "Guitar");
    EXPECT_TRUE (sameGains (gainsOf (file[2]["bands"]), current));

    // The first "Lead" goes, the one just saved stays.
    choose (view->presetBox, 1);
    view->deleteButton.triggerClick();
    uitest::runMessageLoopUntil ([&] { return listedNames (*view) == "Lead"; });
    EXPECT_EQ (listedNames (*view), "Lead");
    EXPECT_EQ (view->presetBox.getSelectedId(), 0);
    EXPECT_FALSE (view->deleteButton.isVisible());
    file = savedPresets();
    ASSERT_EQ (file.size(), 2);
    EXPECT_EQ (file[0]["name"].toString(), "Other");
    EXPECT_TRUE (sameGains (gainsOf (file[1]["bands"]), current));
    EXPECT_TRUE (sameGains (gains(), {1, 1, 1, 1, 1, 1, 1})) << "the chosen preset's gains stay";
}

namespace
{
// Names a preset through "+" and the naming dialog's "Save"; false when the dialog never came or went.
bool saveAs (InstrumentEqView& view, const juce::String& name)
{
    view.saveButton.onClick();
    auto* dialog = view.getSaveDialog();
    if (dialog == nullptr)
        return false;
    dialog->getTextEditor ("name")->setText (name);
    dialog->exitModalState (1);
    return uitest::runMessageLoopUntil ([&] { return view.getSaveDialog() == nullptr; });
}

void deleteItem (InstrumentEqView& view, int item)
{
    view.presetBox.setSelectedId (item, juce::sendNotificationSync);
    ASSERT_TRUE (view.deleteButton.isVisible());
    view.deleteButton.onClick();
}

juce::StringArray savedNames()
{
    juce::StringArray names;
    for (const auto& preset : loadInstrumentEqPresets())
        names.add (preset.name);
    return names;
}

using uitest::findWriteFailure;
} // namespace

// Two pages (two editors) that read the list before either changed it: saves, deletes of one
// preset by both, and a delete through a list another page has changed since all end as both
// made them; each page then lists what the file holds. Category changes of both keep both
// categories' bands.
TEST_F (InstrumentEqViewTest, TwoPagesKeepEachOthersChanges)
{
    UI_NEEDS_DISPLAY();
    writePresets (presetsJson ({{"Old", "Guitar", "[1]"}}));
    setFromOutside (tree, "instrument_eq_category", (float)guitar);
    paneltest::TreeProcessor otherProcessor;
    auto& otherTree = otherProcessor.tree;
    setFromOutside (otherTree, "instrument_eq_category", (float)guitar);
    auto a = build();
    auto b = std::make_unique<InstrumentEqView> (otherTree);

    ASSERT_TRUE (saveAs (*a, "FromA"));
    ASSERT_TRUE (saveAs (*b, "FromB"));
    EXPECT_EQ (savedNames(), juce::StringArray ({"Old", "FromA", "FromB"}));
    EXPECT_EQ (listedNames (*b), "Old|FromA|FromB");
    EXPECT_EQ (b->presetBox.getSelectedId(), 3) << "its own new preset is the one chosen";

    // Both delete "Old": the second finds it gone and removes nothing else.
    deleteItem (*a, 1);
    deleteItem (*b, 1);
    EXPECT_EQ (savedNames(), juce::StringArray ({"FromA", "FromB"}));
    EXPECT_EQ (listedNames (*b), "FromA|FromB");

    // b deletes "FromB" at the place its list has it, where the file now holds "A2".
    ASSERT_TRUE (saveAs (*a, "A2"));
    deleteItem (*a, 1);
    deleteItem (*b, 2);
    EXPECT_EQ (savedNames(), juce::StringArray ({"A2"}));
    EXPECT_EQ (listedNames (*b), "A2");
    EXPECT_EQ (findWriteFailure(), nullptr);

    const InstrumentEqGains guitarGains{1, 2, 3, 4, 5, 6, 7}, bassGains{-1, -2, -3, -4, -5, -6, -7};
    setGains (guitarGains);
    choose (b->categoryBox, bass + 1);
    for (int k = 0; k < numInstrumentEqBands; ++k)
        setFromOutside (otherTree, bandId (k), bassGains[(size_t)k]);
    choose (a->categoryBox, piano + 1);
    choose (b->categoryBox, keyboards + 1);
    const auto file = lastUsed();
    EXPECT_TRUE (sameGains (gainsOf (file["Guitar"]), guitarGains));
    EXPECT_TRUE (sameGains (gainsOf (file["Bass"]), bassGains));
}

// On a full disk "+" and DELETE tell the user and change nothing the page shows: no new item,
// nothing chosen, no DELETE for a preset that is not kept; with room again the same save is kept.
TEST_F (InstrumentEqViewTest, AFullDiskShowsAMessageAndListsNothingNew)
{
    UI_NEEDS_DISPLAY();
    writePresets (presetsJson ({{"Kept", "Guitar", "[1]"}}));
    const auto before = getInstrumentEqPresetsFile().loadFileAsString();
    setFromOutside (tree, "instrument_eq_category", (float)guitar);
    auto view = build();
    paneltest::OffscreenWindow window (*view);

    const auto closeMessage = []
    {
        auto* message = findWriteFailure();
        if (message == nullptr)
            return false;
        EXPECT_EQ (message->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_TRUE (message->getDescription().contains (getInstrumentEqPresetsFile().getFullPathName()));
        message->exitModalState (0);
        return uitest::runMessageLoopUntil ([] { return findWriteFailure() == nullptr; });
    };

    {
        const test::FileSizeLimit full (0);
        ASSERT_TRUE (saveAs (*view, "Lost"));
        uitest::runMessageLoopUntil ([] { return findWriteFailure() != nullptr; });
    }
    EXPECT_EQ (listedNames (*view), "Kept");
    EXPECT_EQ (view->presetBox.getSelectedId(), 0);
    EXPECT_FALSE (view->deleteButton.isVisible());
    EXPECT_EQ (getInstrumentEqPresetsFile().loadFileAsString(), before);
    ASSERT_TRUE (closeMessage()) << "the user is told";

    {
        const test::FileSizeLimit full (0);
        deleteItem (*view, 1);
        uitest::runMessageLoopUntil ([] { return findWriteFailure() != nullptr; });
    }
    EXPECT_EQ (listedNames (*view), "Kept") << "still listed: it is still in the file";
    EXPECT_EQ (getInstrumentEqPresetsFile().loadFileAsString(), before);
    ASSERT_TRUE (closeMessage()) << "the user is told";

    ASSERT_TRUE (saveAs (*view, "Lost"));
    EXPECT_EQ (listedNames (*view), "Kept|Lost");
    EXPECT_EQ (view->presetBox.getSelectedId(), 2);
    EXPECT_TRUE (view->deleteButton.isVisible());
    EXPECT_EQ (findWriteFailure(), nullptr);
}

// Thirty presets over all categories: "+" shows the limit message even where none is listed,
// and opens no naming dialog.
TEST_F (InstrumentEqViewTest, LimitOfThirtyOverAllCategories)
{
    UI_NEEDS_DISPLAY();
    juce::StringArray elements;
    for (int i = 0; i < 30; ++i)
        elements.add ("{\"name\": \"P" + juce::String (i) + "\", \"category\": \"" + (i % 2 == 0 ? "Bass" : "Unknown") +
                      "\", \"bands\": [1]}");
    const auto json = "[" + elements.joinIntoString (",") + "]";
    writePresets (json);
    setFromOutside (tree, "instrument_eq_category", (float)keyboards);
    auto view = build();
    EXPECT_EQ (view->presetBox.getNumItems(), 0);

    view->saveButton.triggerClick();
    uitest::runMessageLoopUntil ([&] { return view->getLimitMessage() != nullptr; });
    EXPECT_EQ (view->getSaveDialog(), nullptr);
    auto* message = view->getLimitMessage();
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getName(), "Preset Limit Reached");
    EXPECT_EQ (message->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (message->getNumButtons(), 1);
    EXPECT_TRUE (message->isCurrentlyModal());
    EXPECT_TRUE (pressKey (*message, juce::KeyPress::returnKey)) << "OK";
    uitest::runMessageLoopUntil ([&] { return view->getLimitMessage() == nullptr; });
    EXPECT_EQ (view->getLimitMessage(), nullptr);
    EXPECT_EQ (getInstrumentEqPresetsFile().loadFileAsString(), json) << "not written";
}

// The naming dialog closes with the page; its late answer finds nothing to save into.
TEST_F (InstrumentEqViewTest, DialogClosesWithThePage)
{
    UI_NEEDS_DISPLAY();
    setFromOutside (tree, "instrument_eq_category", (float)guitar);
    auto view = build();
    view->saveButton.triggerClick();
    uitest::runMessageLoopUntil ([&] { return view->getSaveDialog() != nullptr; });
    juce::Component::SafePointer<juce::AlertWindow> dialog (view->getSaveDialog());
    ASSERT_NE (dialog, nullptr);

    view.reset();
    EXPECT_EQ (dialog, nullptr);
    uitest::runMessageLoopUntil ([&]
                                 { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (getInstrumentEqPresetsFile().exists());
}

// RESET on a band slider and on "Output Volume" gives 0 dB and offers no learning; "Output
// Volume" is the instrument's volume, which the stage's gain knob also moves.
TEST_F (InstrumentEqViewTest, RightClickResetAndTheSharedVolume)
{
    UI_NEEDS_DISPLAY();
    setFromOutside (tree, "instrument_eq_category", (float)keyboards);
    auto view = build();
    paneltest::OffscreenWindow window (*view);

    setFromOutside (tree, "instrument_volume", -7.0f);
    EXPECT_DOUBLE_EQ (view->volumeSlider.getValue(), -7.0);
    setFromOutside (tree, bandId (2), 6.0f);

    const struct
    {
        const char* name;
        juce::Slider& slider;
        RightClickReset& menu;
        const char* id;
        float start;
    } rows[] = {
        {"band 3", view->getBandSlider (2), view->getBandMenu (2), bandId (2), 6.0f},
        {"Output Volume", view->volumeSlider, view->getVolumeMenu(), "instrument_volume", -7.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Near the top, where a press would move the value.
        const auto at = view->getLocalPoint (&row.slider, juce::Point<int> (row.slider.getWidth() / 2, 20)).toFloat();
        window.press (at, juce::ModifierKeys::rightButtonModifier);
        window.release (at);
        uitest::runMessageLoopUntil ([&] { return row.menu.getOpenContent() != nullptr; });
        EXPECT_FLOAT_EQ (natural (tree, row.id), row.start) << "the right press moved it";

        auto* content = row.menu.getOpenContent();
        ASSERT_NE (content, nullptr);
        EXPECT_FALSE (content->showMidi);
        EXPECT_FALSE (content->showHotkey);
        content->resetButton.triggerClick();
        uitest::runMessageLoopUntil ([&] { return natural (tree, row.id) == 0.0f; });
        EXPECT_FLOAT_EQ (natural (tree, row.id), 0.0f);
    }

    // A slider moved by the user writes the band it stands for.
    view->getBandSlider (1).setValue (-4.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (natural (tree, bandId (1)), -4.5f);
}

// The page fills its area with the same colour in every theme.
TEST_F (InstrumentEqViewTest, FixedFillInEveryTheme)
{
    auto view = build();
    for (int theme : {0, 3, 9})
    {
        uitest::ScopedTheme scoped (theme);
        const auto image = uitest::paint (*view);
        EXPECT_EQ (uitest::argb (image, 5, 5), 0xFF0D0E12u) << theme;
        EXPECT_EQ (uitest::argb (image, 600, 520), 0xFF0D0E12u) << theme;
        EXPECT_EQ (uitest::argb (image, 1170, 300), 0xFF0D0E12u) << theme;
        EXPECT_EQ (uitest::argb (image, 21, 300), 0xFF0D0E12u) << "between the columns, theme " << theme;
    }
}
