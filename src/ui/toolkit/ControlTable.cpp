/*
 * Turns declarative rows into parameter bindings, hover help and right-click reset menus, and
 * keeps each row's objects together in one Entry owned by the table. add chooses the binding by
 * the row's kind, casting the control (or a knob's inner slider) to the type that binding needs. A
 * parameter the tree lacks leaves the control unbound, but it can still get hover help and a menu.
 * menuFor, setFocusReturnTarget and closePopups then walk the entries to reach the menus.
 */
#include "ui/toolkit/ControlTable.h"

#include "ui/toolkit/CutRangeFollower.h"
#include "ui/toolkit/DragValueBox.h"
#include "ui/toolkit/HoverInfoAttachment.h"
#include "ui/toolkit/RangeSliderRightClickReset.h"
#include "ui/toolkit/RightClickReset.h"
#include "ui/toolkit/RotaryKnob.h"

// control and menuTarget are the row's component and the one that holds its menu. binding points
// into whichever binding object below was made, and stays null when none was.
struct ControlTable::Entry
{
    const juce::Component* control = nullptr;
    const juce::Component* menuTarget = nullptr;
    ParameterBinding* binding = nullptr;

    // Declared so that the menus go first, then the hover help, then the bindings.
    std::unique_ptr<SliderBinding> slider;
    std::unique_ptr<ButtonBinding> button;
    std::unique_ptr<ValueBoxBinding> box;
    std::unique_ptr<SelectorBinding> selector;
    std::unique_ptr<CutRangeFollower> cutRange;
    std::unique_ptr<HoverInfoAttachment> hover;
    std::unique_ptr<RangeSliderRightClickReset> rangeMenu;
    std::unique_ptr<RightClickReset> menu;
};

ControlTable::ControlTable (juce::AudioProcessorValueTreeState& tree, HoverInfoTarget* hover, MidiLearnEngine* midi,
                            HotkeyLearnEngine* keys)
    : parameters (tree), hoverTarget (hover), midiLearn (midi), hotkeys (keys)
{
}

ControlTable::~ControlTable()
{
    // Last row first: menus and bindings go in the reverse of their making.
    while (!entries.empty())
        entries.pop_back();
}

void ControlTable::add (std::initializer_list<Row> rows)
{
    for (const auto& row : rows)
        add (row);
}

void ControlTable::add (const Row& row)
{
    auto entry = std::make_unique<Entry>();
    entry->control = &row.control;
    // An empty id skips the lookup, and the tree gives null for an unknown id. Every bound kind
    // below checks for that null before binding.
    auto* parameter = row.parameterId.isNotEmpty() ? parameters.getParameter (row.parameterId) : nullptr;

    // A knob's slider takes the binding and the menu; the whole knob the hover help.
    juce::Component* target = &row.control;
    if (row.kind == Kind::knob)
    {
        auto* knob = dynamic_cast<RotaryKnob*> (&row.control);
        jassert (knob != nullptr);
        target = &knob->slider;
    }
    entry->menuTarget = target;

    // A parameter missing from the tree (a view built over another tree) leaves the control unbound.
    switch (row.kind)
    {
    case Kind::knob:
    case Kind::slider:
        if (parameter != nullptr)
            if (auto* slider = dynamic_cast<juce::Slider*> (target))
            {
                entry->slider = std::make_unique<SliderBinding> (*slider, *parameter, row.unit);
                entry->binding = &entry->slider->getBinding();
            }
        break;
    case Kind::toggle:
        if (parameter != nullptr)
            if (auto* button = dynamic_cast<juce::Button*> (target))
            {
                entry->button = std::make_unique<ButtonBinding> (*button, *parameter);
                entry->binding = &entry->button->getBinding();
            }
        break;
    case Kind::valueBox:
        if (parameter != nullptr)
            if (auto* box = dynamic_cast<DragValueBox*> (target))
            {
                entry->box = std::make_unique<ValueBoxBinding> (*box, *parameter, row.naturalPerShown);
                entry->binding = &entry->box->getBinding();
            }
        break;
    case Kind::selector:
        if (parameter != nullptr)
            if (auto* box = dynamic_cast<juce::ComboBox*> (target))
            {
                entry->selector = std::make_unique<SelectorBinding> (*box, *parameter, row.onChosen);
                entry->binding = &entry->selector->getBinding();
            }
        break;
    case Kind::cutRange:
        // Unlike the other kinds, a cut range is built even without parameters, since the follower
        // skips whichever of the two is null. showParameters puts the thumbs at the parameters'
        // values straight away.
        if (auto* slider = dynamic_cast<juce::Slider*> (target))
        {
            entry->cutRange =
                std::make_unique<CutRangeFollower> (*slider, parameter, parameters.getParameter (row.highParameterId));
            entry->cutRange->showParameters();
        }
        break;
    case Kind::hoverOnly:
        break;
    }

    if (hoverTarget != nullptr && row.hoverText.isNotEmpty())
        entry->hover = std::make_unique<HoverInfoAttachment> (row.control, *hoverTarget, row.hoverText);

    if (row.reset.has_value())
    {
        // A cut range gets a menu that resets both thumbs, the high one to row.highReset, in place
        // of the single-value menu.
        if (row.kind == Kind::cutRange)
        {
            auto* slider = dynamic_cast<juce::Slider*> (target);
            entry->rangeMenu = std::make_unique<RangeSliderRightClickReset> (*slider, *row.reset, row.highReset);
            RightClickReset::keepSliderClicksForMenu (*slider);
        }
        else
        {
            auto* binding = entry->binding;
            const double value = *row.reset;
            // The lambda captures the binding pointer rather than the entry. An unbound control
            // still gets a menu, whose RESET then writes nothing.
            auto reset = [binding, value]
            {
                if (binding != nullptr)
                    binding->write (value);
            };
            // MIDI learn comes with either learn setting, hotkeys only with midiAndHotkeys. For
            // example, Learn::midi gives the MIDI engine and a null hotkey engine. The parameter
            // id is passed only when there is a MIDI engine; otherwise the menu gets an empty
            // string.
            auto* midi = row.learn != Learn::none ? midiLearn : nullptr;
            auto* keys = row.learn == Learn::midiAndHotkeys ? hotkeys : nullptr;
            entry->menu = std::make_unique<RightClickReset> (*target, std::move (reset), midi, keys,
                                                             midi != nullptr ? row.parameterId : juce::String());
        }
    }

    // Entries stay in the order added, which the destructor reverses and menuFor searches in.
    entries.push_back (std::move (entry));
}

// A linear search that matches either the row's component or a knob's slider, so a knob's menu is
// found from both. It returns the first matching entry's menu, which is null when that entry has
// none.
RightClickReset* ControlTable::menuFor (const juce::Component& control) const
{
    for (const auto& entry : entries)
        if (entry->control == &control || entry->menuTarget == &control)
            return entry->menu.get();
    return nullptr;
}

void ControlTable::setFocusReturnTarget (juce::Component* component)
{
    // Only entries that have a menu are passed the target.
    for (const auto& entry : entries)
        if (entry->menu != nullptr)
            entry->menu->setFocusReturnTarget (component);
}

void ControlTable::closePopups()
{
    // Entries without a menu have no popup to close.
    for (const auto& entry : entries)
        if (entry->menu != nullptr)
            entry->menu->closePopup();
}
