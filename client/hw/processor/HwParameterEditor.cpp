/*
 * Builds a scrolling column with one row for each RangedAudioParameter of the processor. The
 * constructor creates the rows, hangs their components on content, puts content in the viewport
 * and sets the size last, which leads to resized laying everything out. After that the attachments
 * in each row carry values both ways between control and parameter.
 */
#include "client/hw/processor/HwParameterEditor.h"

namespace qelmora::hw
{
namespace
{
constexpr int rowHeight = 28;
constexpr int labelWidth = 140;
constexpr int margin = 8;
constexpr int editorWidth = 460;
constexpr int maxVisibleRows = 20;
constexpr int nameLength = 64;
} // namespace

// One parameter's label and control. The attachments are declared after the controls they
// drive, so they go first.
struct ParameterEditor::Row
{
    explicit Row(juce::RangedAudioParameter& parameter)
    {
        label.setText(parameter.getName(nameLength), juce::dontSendNotification);
        label.setJustificationType(juce::Justification::centredRight);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&parameter))
        {
            // Item IDs start at 1 because a ComboBox uses 0 for no selection. The items go in
            // before the attachment, which selects the current one as it is made.
            list.addItemList(choice->choices, 1);
            listAttachment = std::make_unique<juce::ComboBoxParameterAttachment>(parameter, list);
            control = &list;
        }
        else if (dynamic_cast<juce::AudioParameterBool*>(&parameter) != nullptr)
        {
            toggleAttachment = std::make_unique<juce::ButtonParameterAttachment>(parameter, toggle);
            control = &toggle;
        }
        else
        {
            sliderAttachment = std::make_unique<juce::SliderParameterAttachment>(parameter, slider);
            control = &slider;
        }
    }

    juce::Label label;
    juce::Slider slider{juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight};
    juce::ComboBox list;
    juce::ToggleButton toggle;
    // Points at one of this row's own controls, so a Row must stay where it was built; the editor
    // holds rows by unique_ptr for that.
    juce::Component* control = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> sliderAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> listAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> toggleAttachment;
};

ParameterEditor::ParameterEditor(juce::AudioProcessor& p) : juce::AudioProcessorEditor(p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        auto row = std::make_unique<Row>(*ranged);
        content.addAndMakeVisible(row->label);
        content.addAndMakeVisible(*row->control);
        rows.push_back(std::move(row));
    }

    // False leaves ownership with the editor: content is a member, so the viewport must not delete
    // it.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);

    // Ten rows give 10 * 28 + 16 = 296 pixels; forty are cut to twenty, 576, and scroll; none
    // still leaves room for one.
    const int shown = juce::jlimit(1, maxVisibleRows, static_cast<int>(rows.size()));
    setSize(editorWidth, shown * rowHeight + 2 * margin);
}

ParameterEditor::~ParameterEditor() = default;

void ParameterEditor::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void ParameterEditor::resized()
{
    viewport.setBounds(getLocalBounds().reduced(margin));
    // Read after the viewport has its bounds, since the width comes from it.
    const int width = viewport.getMaximumVisibleWidth();
    content.setSize(width, static_cast<int>(rows.size()) * rowHeight);
    int y = 0;
    for (auto& row : rows)
    {
        juce::Rectangle<int> area(0, y, width, rowHeight);
        row->label.setBounds(area.removeFromLeft(labelWidth).reduced(2));
        row->control->setBounds(area.reduced(2));
        y += rowHeight;
    }
}

} // namespace qelmora::hw
