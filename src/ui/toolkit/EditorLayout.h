#pragma once

// The editor's layout in one place: every size, gap and share the top-level views place their
// parts with. The views apply them with plain integer arithmetic on their bounds, shrinking a
// part only when its view is too small for it; the layout tests read the same names.
namespace EditorLayout
{
// The editor window.
constexpr int editorWidth = 1200;
constexpr int editorHeight = 660;

// The main view: the top bar, the middle area (module frames, stage or instrument page) and
// the bottom bar, inside a margin.
namespace Main
{
constexpr int margin = 12;
constexpr int topBarHeight = 32;
constexpr int bottomBarHeight = 56;
// Between each bar and the middle area.
constexpr int barGap = 10;
// The module page: five columns, the last two shared by Texture and Motion above the Pitcher.
constexpr int moduleColumns = 5;
// The frames sit this far inside the middle area's edges.
constexpr int frameInset = 4;
// Between neighbouring frames.
constexpr int frameGap = 8;
// The Pitcher's share of the middle area's height.
constexpr float pitcherHeightShare = 0.34f;
} // namespace Main

// The top bar: the preset browser group from the left, Stage, Tap and BPM from the right, the
// help line between them. Every control is one row high, centred in the bar.
namespace TopBarRow
{
constexpr int rowHeight = 32;
constexpr int settingsWidth = 32;
constexpr int themesWidth = 76;
constexpr int presetStepWidth = 24;
constexpr int presetBrowserWidth = 160;
constexpr int savePresetWidth = 36;
constexpr int deletePresetWidth = 76;
constexpr int favoriteWidth = 80;
constexpr int stageWidth = 90;
constexpr int tapWidth = 40;
constexpr int bpmWidth = 56;
// Between groups of controls, between the parts of one group, and around the help line.
constexpr int groupGap = 8;
constexpr int innerGap = 4;
constexpr int helpLineGap = 10;
// The dot beside the settings button when an update is offered.
constexpr int updateMarkSize = 8;
} // namespace TopBarRow

// The bottom bar: input knob and meter on the left, output meter, knob and mute on the right,
// the logo between them.
namespace BottomBarRow
{
constexpr int knobWidth = 56;
constexpr int meterSlotWidth = 40;
constexpr int meterWidth = 40;
constexpr int meterHeight = 10;
constexpr int muteWidth = 50;
constexpr int muteHeight = 22;
constexpr int gap = 6;
} // namespace BottomBarRow

// The stage page: twelve pads over the instrument frame, the vocal effects, then the slots the
// Atmosphere, Motion and Pitcher frames move into.
namespace StagePage
{
// The page's columns: pads and instrument take two fifths, the vocal effects one.
constexpr int columnMargin = 24;
constexpr int columnDivisions = 5;
constexpr int leftColumns = 2;
// The pads and the instrument frame take the left column's width less this.
constexpr int leftColumnTrim = 12;
constexpr int padColumns = 3;
constexpr int padsX = 22;
constexpr int padsY = 22;
constexpr int padRowPitch = 64;
constexpr int padHeight = 56;
constexpr int padGap = 8;
constexpr int padsAreaHeight = 256;
constexpr int instrumentInset = 18;
constexpr int instrumentGap = 10;
constexpr int frameInset = 16;
constexpr int frameGap = 8;
// Between the Atmosphere and Motion slots.
constexpr int slotGap = 4;
constexpr float pitcherHeightShare = 0.34f;
} // namespace StagePage

// The instrument EQ page: category selector, then preset selector, "+" and DELETE from the right,
// over a row of band sliders with their names, "Output Volume" last.
namespace InstrumentEqPage
{
constexpr int margin = 16;
constexpr int topRowHeight = 28;
constexpr int categoryWidth = 200;
constexpr int presetWidth = 260;
constexpr int saveWidth = 28;
constexpr int deleteWidth = 60;
// Kept free between the category selector and the preset group, and between the preset group's parts.
constexpr int topRowGap = 16;
constexpr int presetGap = 6;
// Between the top row and the sliders.
constexpr int sliderGap = 16;
constexpr int bandLabelHeight = 20;
// Each column's slider and name leave this much empty on either side.
constexpr int columnPadding = 10;
} // namespace InstrumentEqPage

// The instrument preamp page: five equal columns of knobs.
namespace InstrumentPreampPage
{
constexpr int margin = 16;
constexpr int columns = 5;
constexpr int knobTop = 32;
// Each knob leaves this much empty on either side of its column.
constexpr int columnPadding = 16;
} // namespace InstrumentPreampPage

// A module frame: the header (title, kind, gain knob, power button), the preset row, the panel.
namespace Frame
{
constexpr int padding = 10;
constexpr int cornerRadius = 8;
constexpr int headerHeight = 56;
constexpr int powerButtonSize = 24;
// Between the power button and the gain knob.
constexpr int powerGap = 4;
constexpr int gainKnobWidth = 46;
constexpr int titleHeight = 18;
constexpr int kindHeight = 14;
constexpr int presetRowGap = 6;
constexpr int presetRowHeight = 22;
constexpr int presetStepWidth = 22;
constexpr int presetStepGap = 4;
// Between the header or preset row and the panel.
constexpr int panelGap = 8;
// The theme's title icon after the title.
constexpr int titleIconSize = 14;
constexpr int titleIconGap = 6;
} // namespace Frame

// "MIVORA Settings": a column of tabs beside the page.
namespace SettingsWindowTabs
{
constexpr int windowWidth = 480;
constexpr int windowHeight = 464;
constexpr int tabColumnWidth = 120;
constexpr int tabX = 4;
constexpr int tabY = 6;
constexpr int tabPitch = 32;
constexpr int tabHeight = 28;
} // namespace SettingsWindowTabs

// The settings pages: rows of a caption and its control or value, inside a margin.
namespace SettingsPage
{
constexpr int margin = 16;
constexpr int rowHeight = 24;
constexpr int gap = 8;
// "About": captions on the left, the values beside them; the buttons under them.
constexpr int captionWidth = 140;
constexpr int downloadWidth = 140;
constexpr int notesHeight = 48;
constexpr int buttonRowHeight = 28;
constexpr int buttonWidth = 140;
// "General": each control at the right of its row, in the width its kind needs.
constexpr int importStatusHeight = 20;
constexpr int routingWidth = 120;
constexpr int toggleWidth = 40;
constexpr int importWidth = 140;
constexpr int studioWidth = 200;
constexpr int launchWidth = 160;
} // namespace SettingsPage
} // namespace EditorLayout
