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

// The module panels: each places its controls inside the frame's panel area, shrinking a part
// only when the panel is too small for it.

// Control: the gate column at the left, then the compressor and de-esser columns' knobs with
// their value boxes under them, the listen button beside the frequency box.
namespace ControlPanel
{
constexpr int gateColumnWidth = 34;
constexpr int gateCaptionHeight = 14;
// GATE over AI at the top of the gate column, the gate slider under them.
constexpr int gateButtonsHeight = 28;
constexpr int gateButtonHeight = 13;
constexpr int gateButtonGap = 2;
// The gate column's controls leave this much empty on either side.
constexpr int gateInset = 2;
// Between the buttons and the slider, and between the slider and the caption.
constexpr int gateSliderGap = 4;
// Between the gate column and the knob area, and inside the knob area on either side.
constexpr int columnGap = 6;
constexpr int columnPadding = 6;
constexpr int columnWidth = 100;
// From the panel's top and bottom, and either side of the middle, to the knobs and boxes.
constexpr int edgeGap = 6;
constexpr int halfGap = 6;
constexpr int valueBoxHeight = 24;
// Between a knob and its value box.
constexpr int knobBoxGap = 4;
constexpr int listenGap = 6;
constexpr int listenButtonWidth = 30;
} // namespace ControlPanel

// Character: four band sliders with their names under them, then the voicing switch under the
// Air+ column, then the cut captions over the cut range slider.
namespace CharacterPanel
{
constexpr int bandColumns = 4;
constexpr int bandLabelHeight = 14;
// Each band slider leaves this much empty on either side of its column.
constexpr int bandSliderPadding = 8;
// From the bottom of the band names to the cut captions: the voicing switch and its captions.
constexpr int voicingHeight = 64;
constexpr int voicingInset = 4;
constexpr int voicingCaptionTop = 2;
constexpr int voicingCaptionHeight = 16;
constexpr int switchTop = 25;
constexpr int switchHeight = 26;
// The line between "M" and "V": its height under the band names and its gap to either caption.
constexpr int separatorTop = 10;
constexpr int separatorGap = 4;
constexpr int cutCaptionHeight = 14;
constexpr int cutSliderHeight = 24;
// The voicing and cut controls under the band names.
constexpr int bottomHeight = voicingHeight + cutCaptionHeight + cutSliderHeight;
} // namespace CharacterPanel

// Atmosphere: a reverb and a delay column (meter, on button, knob, value box, ducking caption and
// slider) over the cut captions and cut range slider; compact, only the knobs over the boxes.
namespace AtmospherePanel
{
constexpr int cutCaptionHeight = 14;
constexpr int cutSliderHeight = 24;
constexpr int cutRowHeight = cutCaptionHeight + cutSliderHeight;
// Between the columns and the cut row.
constexpr int cutRowGap = 6;
// The columns sit this far inside the panel's edges and half of the middle.
constexpr int columnInset = 4;
// The meters take what the controls under them leave, but never less than meterMinHeight.
constexpr int meterReserve = 222;
constexpr int meterMinHeight = 90;
constexpr int meterGap = 6;
constexpr int onButtonHeight = 18;
constexpr int onButtonGap = 4;
constexpr int knobHeight = 130;
constexpr int valueBoxHeight = 26;
constexpr int duckingGap = 4;
constexpr int duckingLabelHeight = 12;
constexpr int duckingSliderHeight = 18;
// "St" at the right of the rate box's row.
constexpr int stereoButtonWidth = 30;
constexpr int stereoGap = 4;
// Compact: the knobs inset like the columns, the boxes this far from the edges and the middle.
constexpr int compactBoxHeight = 26;
constexpr int compactBoxGap = 4;
constexpr int compactBoxInset = 2;
} // namespace AtmospherePanel

// Texture and Motion: two knobs over the pair of mode buttons; stacked squares until the main view
// makes the panel compact, side by side after.
namespace ModePairPanel
{
constexpr int modeButtonHeight = 22;
// Between the knobs and the mode buttons.
constexpr int modeButtonGap = 4;
constexpr int knobInset = 4;
// Each stacked square is this much smaller than its row.
constexpr int squareShrink = 4;
} // namespace ModePairPanel

// Pitcher: the key and scale selectors with their captions on the left half, Retune and
// Correction on the right.
namespace PitcherPanel
{
constexpr int knobInset = 4;
constexpr int selectorRowHeight = 30;
constexpr int selectorRowGap = 6;
constexpr int selectorsHeight = 2 * selectorRowHeight + selectorRowGap;
constexpr int captionWidth = 46;
// Kept free between the selectors and the knobs.
constexpr int selectorRightGap = 10;
} // namespace PitcherPanel

// Vocal effects: one row per effect, its toggle over its amount slider.
namespace VocalEffectsPanel
{
constexpr int rowInset = 4;
// Above and below the controls of each row.
constexpr int rowPadding = 3;
constexpr int amountSliderHeight = 12;
constexpr int amountSliderGap = 2;
} // namespace VocalEffectsPanel

// Instrument: the EQ and preamp buttons over the algorithm row on the left, the reverb knobs in two
// rows on the right (decay and mix over the algorithm's three).
namespace InstrumentPanel
{
constexpr int inset = 4;
constexpr int buttonColumnWidth = 140;
constexpr int bypassButtonHeight = 32;
constexpr int bypassButtonGap = 8;
constexpr int algorithmRowGap = 10;
constexpr int algorithmRowHeight = 22;
constexpr int stepButtonWidth = 22;
constexpr int stepGap = 4;
// Between the button column and the knob area.
constexpr int knobAreaGap = 10;
// Each knob leaves this much empty around it in its cell.
constexpr int knobPadding = 4;
} // namespace InstrumentPanel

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
// A knob with its caption under it.
namespace Knob
{
constexpr int captionHeight = 16;
} // namespace Knob

// The three send meters of a module (in, duck, out): the title above, the captions under the
// bars, each bar centred in a third of the width.
namespace SendMeters
{
constexpr int titleHeight = 14;
constexpr int captionHeight = 11;
// Left free between the bars and the captions.
constexpr int barBottomGap = 2;
constexpr float barWidth = 10.0f;
constexpr float barCornerRadius = 2.0f;
constexpr float barOutlineThickness = 1.0f;
// The level inside a bar's outline, and the rounding of its corners.
constexpr float levelInset = 1.5f;
constexpr float levelCornerRadius = 1.5f;
} // namespace SendMeters

// The popup a right click opens on a control: RESET, then MIDI learn and a hotkey where the
// control has them, each a caption and a button, in a column inside a margin.
namespace RightClickPopup
{
constexpr int width = 175;
// With RESET alone, and what each further section adds.
constexpr int resetOnlyHeight = 40;
constexpr int sectionHeight = 56;
constexpr int margin = 8;
constexpr int buttonHeight = 26;
constexpr int captionHeight = 16;
constexpr int sectionGap = 8;
} // namespace RightClickPopup

// The options of one soundboard pad, a column of sections inside a margin.
namespace PadOptionsPanel
{
constexpr int width = 240;
constexpr int height = 792;
constexpr int margin = 12;
constexpr int titleHeight = 24;
constexpr int headingHeight = 16;
constexpr int choiceHeight = 26;
constexpr int hintHeight = 28;
constexpr int volumeHeight = 28;
constexpr int bindingHeight = 18;
constexpr int bindingButtonHeight = 26;
constexpr int actionHeight = 28;
// Under the title, between the buttons of one section, between sections, and between the last
// two buttons.
constexpr int titleGap = 8;
constexpr int buttonGap = 4;
constexpr int sectionGap = 12;
constexpr int actionGap = 6;
// The volume slider's value box.
constexpr int volumeBoxWidth = 64;
constexpr int volumeBoxHeight = 20;
} // namespace PadOptionsPanel

// A linear slider's thumb, and how far inside the track area a two-thumb slider draws its thumbs.
namespace SliderThumb
{
constexpr float radius = 6.0f;
constexpr float twoValueInset = 6.0f;
} // namespace SliderThumb

// A value box: its caption (when it has one) on the left share, the value right-aligned,
// both inside a small inset from the rounded edge.
namespace ValueBox
{
constexpr float cornerRadius = 4.0f;
constexpr float outlineThickness = 1.0f;
constexpr int textInsetX = 4;
constexpr int textInsetY = 2;
constexpr float captionShare = 0.42f;
} // namespace ValueBox

// A bypass toggle: a rounded button with its name centred.
namespace BypassButton
{
constexpr float cornerRadius = 6.0f;
constexpr float outlineThickness = 1.0f;
} // namespace BypassButton

// A soundboard pad: a rounded body inside a small inset, the name inside a margin and, when a
// sound is loaded, a thin progress bar along the bottom.
namespace Pad
{
constexpr int bodyInset = 2;
constexpr float cornerRadius = 6.0f;
constexpr float outlineThickness = 1.0f;
constexpr int nameMargin = 6;
constexpr int progressBarSideInset = 10;
// From the pad's bottom edge to the bar's top.
constexpr int progressBarBottomOffset = 9;
constexpr float progressBarHeight = 3.0f;
constexpr float progressBarCornerRadius = 1.5f;
} // namespace Pad

// The update notice's width as the framework sizes its dialogs: 300 px plus twice the square
// root of (font height x the text's width on one line), plus the icon and edges.
namespace UpdateNoticeDialog
{
constexpr int fixedWidth = 420;
constexpr int iconAndEdges = 120;
// A word too long for a line is broken this far inside the widest line.
constexpr int breakMargin = 20;
// Never broken shorter than this.
constexpr int shortestLongWord = 100;
} // namespace UpdateNoticeDialog

// Text heights, by what the text is.
namespace Fonts
{
constexpr float frameTitle = 14.0f;
constexpr float frameKind = 11.0f;
// A caption beside or above a control.
constexpr float caption = 11.0f;
// The captions of the Pitcher's selectors and of the de-esser's larger knob.
constexpr float largeCaption = 12.0f;
constexpr float knobCaption = 10.0f;
constexpr float largeKnobCaption = 12.0f;
// The names over the Character's Air switch.
constexpr float airCharacterName = 13.0f;
constexpr float helpLine = 12.0f;
constexpr float settingsCaption = 11.0f;
constexpr float aboutValue = 12.0f;
constexpr float releaseNotes = 10.5f;
constexpr float importStatus = 10.0f;
constexpr float sendMeterTitle = 10.0f;
constexpr float sendMeterCaption = 8.0f;
constexpr float popupCaption = 10.0f;
constexpr float padOptionsTitle = 13.0f;
constexpr float padOptionsHeading = 10.0f;
constexpr float padOptionsHint = 9.0f;
constexpr float padOptionsBinding = 11.0f;
// A value box's number, its caption, and the number while it is typed.
constexpr float valueBoxValue = 12.0f;
constexpr float valueBoxCaption = 9.5f;
constexpr float valueBoxEditor = 12.0f;
constexpr float bypassButton = 15.0f;
// A pad's sound name, and the prompt on an empty pad.
constexpr float padName = 11.0f;
constexpr float padPrompt = 10.0f;
// A combo box shrinks a long name's text down to this height, no further.
constexpr float smallestComboBox = 9.0f;
} // namespace Fonts
} // namespace EditorLayout
