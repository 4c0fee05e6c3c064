// The gradient and graph editor windows: one of each in the editor GUI, answering to the particle
// editor that last opened them
#include "editor/particleeditor.h"
#include "editor/gradientbox.h"
#include "editor/graphbox.h"
#include <base/gui/colourpicker.h>
#include <base/gui/label.h>
#include <base/gui/popup.h>
#include <base/gui/root.h>
#include <base/gui/spinbox.h>
#include <base/gui/textbox.h>
#include <base/particle/value.h>
#include <base/colour.h>
#include <cstdlib>
#include <cstring>

namespace editor {

// Null without the window or its gradient box; callers then leave the gradient alone.
GradientBox* ParticleEditor::getGradientBox() const {
	return gradientEditor ? gradientEditor->getWidget<GradientBox>("gradient") : nullptr;
}

GraphBox* ParticleEditor::getGraphBox() const {
	return graphEditor ? graphEditor->getWidget<GraphBox>("graph") : nullptr;
}

namespace {
// A null window gives null, so callers test one result whether the window or the control in it is
// absent.
template<class T> T* part(gui::Widget* window, const char* name) {
	return window ? window->getWidget<T>(name) : nullptr;
}
// The swatch takes the colour opaque; a gradient box shows it as one key
void showSwatch(gui::Widget* window, unsigned colour) {
	gui::Widget* swatch = window ? window->getWidget<gui::Widget>("swatch") : nullptr;
	if(!swatch) return;
	swatch->setColour((int)(colour & 0xffffff), 1.f);
	if(editor::GradientBox* box = swatch->cast<editor::GradientBox>()) {
		particle::Gradient key;
		key.add(0, colour | 0xff000000u);
		box->setGradient(key);
	}
}
// The colour box's text as a colour: "#" and up to eight hexadecimal digits, opaque with six or
// fewer; false without a digit
bool readColour(const char* text, unsigned& colour) {
	if(*text == '#') ++text;
	char* end = nullptr;
	unsigned long value = strtoul(text, &end, 16);
	if(end == text) return false;
	colour = (unsigned)value;
	// The length is counted after the "#": "#FF8000" has six digits and becomes 0xFFFF8000, while
	// "#80FF8000" has eight and keeps its own alpha, 0x80.
	if(strlen(text) <= 6) colour |= 0xff000000u;
	return true;
}
ColourPicker* colourPicker(gui::Root* root) {
	// onSwatchPressed makes this pop-up when the root holds none of that name, so before the first
	// press the result can be null. The picker is its first child.
	gui::Popup* popup = root ? root->getWidget<gui::Popup>("colourpopup") : nullptr;
	return popup ? popup->getWidget<ColourPicker>(0u) : nullptr;
}
}

// Points the controls of both shared windows at this editor and records it in s_windowsOwner, by
// which clearPanel and applyTypedWindowText tell whether the windows are theirs to touch. A
// handler added here needs its release in unbindSharedWindows.
void ParticleEditor::bindSharedWindows() {
	s_windowsOwner = this;
	if(GradientBox* g = getGradientBox()) {
		g->eventRangeChanged.bind(this, &ParticleEditor::onGradientRange);
		g->eventKeySelected.bind(this, &ParticleEditor::onGradientKeySelected);
		g->eventKeyChanged.bind(this, &ParticleEditor::onGradientKeyChanged);
	}
	if(auto* key = part<gui::SpinboxFloat>(gradientEditor, "key")) key->eventChanged.bind(this, &ParticleEditor::onKeyTimeChanged);
	if(auto* colour = part<gui::Textbox>(gradientEditor, "colour")) colour->eventEnter.bind(this, &ParticleEditor::onColourEntered);
	if(auto* swatch = part<gui::Widget>(gradientEditor, "swatch")) swatch->eventMouseDown.bind(this, &ParticleEditor::onSwatchPressed);
	if(GraphBox* v = getGraphBox()) {
		v->eventPointSelected.bind(this, &ParticleEditor::onGraphPointSelected);
		v->eventChanged.bind(this, &ParticleEditor::onGraphChanged);
	}
	if(auto* x = part<gui::SpinboxFloat>(graphEditor, "x")) x->eventChanged.bind(this, &ParticleEditor::onGraphXChanged);
	if(auto* y = part<gui::SpinboxFloat>(graphEditor, "y")) y->eventChanged.bind(this, &ParticleEditor::onGraphYChanged);
	if(ColourPicker* picker = colourPicker(root)) picker->eventChanged.bind(this, &ParticleEditor::onColourPicked);
}

// Releases what bindSharedWindows bound, since those handlers hold a pointer to this editor and
// must not outlast it. The owner is not checked here: called by an editor that does not own the
// windows, it would cut off the one that does.
void ParticleEditor::unbindSharedWindows() {
	s_windowsOwner = nullptr;
	if(GradientBox* g = getGradientBox()) {
		g->eventRangeChanged.release();
		g->eventKeySelected.release();
		g->eventKeyChanged.release();
	}
	if(auto* key = part<gui::SpinboxFloat>(gradientEditor, "key")) key->eventChanged.release();
	if(auto* colour = part<gui::Textbox>(gradientEditor, "colour")) colour->eventEnter.release();
	if(auto* swatch = part<gui::Widget>(gradientEditor, "swatch")) swatch->eventMouseDown.release();
	if(GraphBox* v = getGraphBox()) {
		v->eventPointSelected.release();
		v->eventChanged.release();
	}
	if(auto* x = part<gui::SpinboxFloat>(graphEditor, "x")) x->eventChanged.release();
	if(auto* y = part<gui::SpinboxFloat>(graphEditor, "y")) y->eventChanged.release();
	if(ColourPicker* picker = colourPicker(root)) picker->eventChanged.release();
}

// ---- Gradient editor ------------------------------------------------------------------------------

void ParticleEditor::openGradientEditor(GradientBox* box) {
	// The window works on its own gradient, taken from the panel's box. Edits return through
	// onValueEdited, which the caller binds before opening, so that the first change already
	// reaches the right property.
	GradientBox* g = getGradientBox();
	if(!g || !box) return;
	if(s_windowsOwner != this) bindSharedWindows();
	g->setGradient(box->getGradient());
	g->updateRange();
	g->rebuildMarkers();
	g->setEditable(true);
	// The key the controls show is the key they edit
	int first = g->getGradient().empty() ? -1 : 0;
	g->selectKey(first);
	// Raised by hand to fill the colour box, the key time and the swatch. For an empty gradient
	// the index is -1, which shows white and time 0.
	if(g->eventKeySelected) g->eventKeySelected(g, first);
	gradientEditor->setVisible(true);
	gradientEditor->raise();
}

// Sends the whole gradient, not just the changed key, to the property being edited. Once
// clearPanel has released onValueEdited this does nothing, so a late event cannot reach an object
// no longer shown.
void ParticleEditor::applyGradient() {
	GradientBox* g = getGradientBox();
	if(g && onValueEdited) onValueEdited(particle::toVariable(g->getGradient()));
}

void ParticleEditor::onGradientRange(float min, float max) {
	if(auto* label = part<gui::Label>(gradientEditor, "min")) label->setCaption(script::toString(script::Variable(min)).str());
	if(auto* label = part<gui::Label>(gradientEditor, "max")) label->setCaption(script::toString(script::Variable(max)).str());
}

void ParticleEditor::onGradientKeySelected(GradientBox* g, int index) {
	bool valid = index >= 0 && index < g->getGradient().size();
	unsigned colour = valid ? g->getGradient()[index].value : 0xffffffffu;
	if(auto* text = part<gui::Textbox>(gradientEditor, "colour")) text->setText(base::String::format("#%X", colour).str());
	if(auto* key = part<gui::SpinboxFloat>(gradientEditor, "key")) key->setValue(valid ? g->getGradient()[index].time : 0.f, false);
	showSwatch(gradientEditor, colour);
}

// The key was changed in the gradient box itself: the time shown follows it before the gradient is
// written to the property. The colour controls are left as they are.
void ParticleEditor::onGradientKeyChanged(GradientBox* g, int index) {
	bool valid = index >= 0 && index < g->getGradient().size();
	if(auto* key = part<gui::SpinboxFloat>(gradientEditor, "key")) key->setValue(valid ? g->getGradient()[index].time : 0.f, false);
	applyGradient();
}

void ParticleEditor::onKeyTimeChanged(gui::SpinboxFloat*, float time) {
	GradientBox* g = getGradientBox();
	if(!g || !g->hasSelectedKey()) return;
	// The selection follows its key past the neighbours it overtakes
	g->selectKey(g->setKeyTime(g->getSelectedKey(), time));
	g->updateRange();
	applyGradient();
}

// Text that is no colour changes nothing in the key: raising the selection event puts the key's
// own colour back into the box. In both cases the swatch is redrawn from the key and the gradient
// is applied.
void ParticleEditor::onColourEntered(gui::Textbox* box) {
	GradientBox* g = getGradientBox();
	if(!g || !g->hasSelectedKey()) return;
	int selected = g->getSelectedKey();
	unsigned colour;
	if(readColour(box->getText() ? box->getText() : "", colour)) g->setKeyColour(selected, colour);
	else if(g->eventKeySelected) g->eventKeySelected(g, selected);
	showSwatch(gradientEditor, g->getGradient()[selected].value);
	g->setFocus();
	applyGradient();
}

void ParticleEditor::applyTypedWindowText() {
	// The windows edit this editor's properties only while they answer to it and show
	if(s_windowsOwner != this || !gradientEditor || !gradientEditor->isVisible()) return;
	// Goes before the colour check: a committed time can move the key past others and select it at
	// a new index, and the check must read the selection as it is afterwards.
	if(auto* key = part<gui::SpinboxFloat>(gradientEditor, "key")) key->commitText(true);
	// The colour box applies on Return alone: a colour it shows that its key lacks was typed
	GradientBox* g = getGradientBox();
	auto* box = part<gui::Textbox>(gradientEditor, "colour");
	unsigned colour;
	if(g && box && g->hasSelectedKey() && readColour(box->getText() ? box->getText() : "", colour) &&
	   colour != g->getGradient()[g->getSelectedKey()].value) onColourEntered(box);
}

// The colour pop-up is built on the first press and then found again by name under the root, so
// the editors sharing that root share one picker.
void ParticleEditor::onSwatchPressed(gui::Widget* swatch, const Point&, int) {
	if(!root) return;
	gui::Popup* popup = root->getWidget<gui::Popup>("colourpopup");
	if(!popup) {
		ColourPicker* picker = new ColourPicker(Rect(0, 0, 140, 100), nullptr);
		picker->initialise(root, gui::PropertyMap());
		popup = new gui::Popup(Rect(0, 0, 100, 64), nullptr);
		popup->setName("colourpopup");
		popup->add(picker);
		popup->setAutosize(true);
		popup->setVisible(false);
		root->getRootWidget()->add(popup);
	}
	ColourPicker* picker = popup->getWidget<ColourPicker>(0u);
	if(!picker) return;
	// Bound anew each time: the pop-up outlives the editor that made it
	picker->eventChanged.bind(this, &ParticleEditor::onColourPicked);
	picker->setColour(Colour(swatch->getColour() & 0xffffff, 1.f));
	popup->popup(swatch, 3);
}

void ParticleEditor::onColourPicked(const Colour& colour) {
	GradientBox* g = getGradientBox();
	if(!g || !g->hasSelectedKey()) return;
	g->setKeyColour(g->getSelectedKey(), colour.toARGB());
	// Refreshes the colour text and the swatch from the key just changed.
	if(g->eventKeySelected) g->eventKeySelected(g, g->getSelectedKey());
	applyGradient();
}

// ---- Graph editor ---------------------------------------------------------------------------------

void ParticleEditor::openGraphEditor(const script::Variable& value) {
	// Reads the property's value once, on opening. As with gradients, changes go back through
	// onValueEdited, which the caller must have bound to the property first.
	GraphBox* v = getGraphBox();
	if(!v) return;
	if(s_windowsOwner != this) bindSharedWindows();
	particle::Value read = particle::toValue(value);
	v->setGraph(read.getGraph());
	v->updateRange();
	v->setEditable(true);
	graphEditor->setVisible(true);
	graphEditor->raise();
}

// An index outside the graph, such as -1 for no selection, shows 0 in both boxes.
void ParticleEditor::onGraphPointSelected(GraphBox* v, int index) {
	bool valid = index >= 0 && index < v->getGraph().size();
	if(auto* x = part<gui::SpinboxFloat>(graphEditor, "x")) x->setValue(valid ? v->getGraph()[index].time : 0.f, false);
	if(auto* y = part<gui::SpinboxFloat>(graphEditor, "y")) y->setValue(valid ? v->getGraph()[index].value : 0.f, false);
}

// Point edits leave for the property here, as a whole graph; the handlers of the x and y boxes
// only move the point. The selection event comes first so that both boxes show the point's new
// place.
void ParticleEditor::onGraphChanged(GraphBox* v, int index) {
	if(v->eventPointSelected) v->eventPointSelected(v, index);
	if(onValueEdited) onValueEdited(particle::toVariable(particle::Value(v->getGraph())));
}

// A point moves by both coordinates at once, so the one not edited is read from its own box, or
// taken as 0 when the layout lacks that box. movePoint returns the index to select again, as the
// point may have changed places with a neighbour.
void ParticleEditor::onGraphXChanged(gui::SpinboxFloat*, float time) {
	GraphBox* v = getGraphBox();
	auto* y = part<gui::SpinboxFloat>(graphEditor, "y");
	if(!v || !v->hasSelectedPoint()) return;
	v->selectPoint(v->movePoint(v->getSelectedPoint(), vec2(time, y ? y->getValue() : 0.f)));
	v->updateRange();
}

// The counterpart of onGraphXChanged, with the time read from the x box.
void ParticleEditor::onGraphYChanged(gui::SpinboxFloat*, float value) {
	GraphBox* v = getGraphBox();
	auto* x = part<gui::SpinboxFloat>(graphEditor, "x");
	if(!v || !v->hasSelectedPoint()) return;
	v->selectPoint(v->movePoint(v->getSelectedPoint(), vec2(x ? x->getValue() : 0.f, value)));
	v->updateRange();
}

}
