// Property panels of the particle editor: one row of widgets per property of the selected object,
// every edit written through the property's setter at once
#include "editor/particleeditor.h"
#include "editor/gradientbox.h"
#include <base/gui/button.h>
#include <base/gui/label.h>
#include <base/gui/layout.h>
#include <base/gui/popup.h>
#include <base/gui/root.h>
#include <base/gui/spinbox.h>
#include <base/gui/textbox.h>
#include <base/particle/affector.h>
#include <base/particle/definition.h>
#include <base/particle/emitter.h>
#include <base/particle/event.h>
#include <base/particle/renderdata.h>
#include <base/particle/value.h>
#include <base/print.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace editor {

namespace {
// Indexed by a property's kind, for the printed listing only; the order must follow the kinds'
// numbers.
const char* const KIND_NAMES[] = {"Value", "Int", "Float", "Bool", "Vector", "String", "Enum", "Gradient"};
// Indexed by ValueType, so a new form needs its caption at the matching place.
const char* const FORM_CAPTIONS[] = {"V", "R", "M", "G"};

// An array of two. getValueType reads it back by its first element: two numbers are Mapped, two
// vectors are the points of a Graph.
script::Variable pair(const script::Variable& a, const script::Variable& b) {
	script::Variable v;
	v.makeArray();
	v[0u] = a;
	v[1u] = b;
	return v;
}
script::Variable graphOf(float t0, float v0, float t1, float v1) {
	return pair(script::Variable(vec2(t0, v0)), script::Variable(vec2(t1, v1)));
}
}

// Tells the form from the shape of the variable alone: 3 is Value, a vector is Random, [2, 4] is
// Mapped, and [(0, 2), (1, 4)] is Graph because its first element is no number. Whatever fits none
// of these counts as Value.
ParticleEditor::ValueType ParticleEditor::getValueType(const script::Variable& v) {
	if(v.isNumber()) return Value;
	if(v.isVector()) return Random;
	if(v.isArray()) return v.size() == 2 && v.get(0u).isNumber() ? Mapped : Graph;
	if(v.isObject()) return Graph;
	return Value;
}

// Carries over as much of the value as the new form can hold. The same form, or a number that is
// no form, gives the variable back unchanged.
script::Variable ParticleEditor::convertValue(int form, const script::Variable& v) {
	ValueType from = getValueType(v);
	if(form < Value || form > Graph || form == from) return v;
	switch(from) {
	case Value: {
		float n = v.toFloat();
		if(form == Random) return script::Variable(vec2(n, n));
		if(form == Mapped) return pair(v, v);
		return graphOf(0, n, 0, n);
	}
	case Random: {
		// Random (2, 4) becomes Value 3 by its mean, Mapped [2, 4] by its ends, or a Graph whose
		// two points both hold 3.
		float x = v.get("x").toFloat(), y = v.get("y").toFloat(), m = 0.5f * (x + y);
		if(form == Value) return script::Variable(m);
		if(form == Mapped) return pair(v.get("x"), v.get("y"));
		return graphOf(0, m, 0, m);
	}
	case Mapped: {
		float e0 = v.get(0u).toFloat(), e1 = v.get(1u).toFloat();
		if(form == Value) return script::Variable(0.5f * (e0 + e1));
		if(form == Random) return script::Variable(vec2(e0, e1));
		// The two ends become points at times 0 and 1: [2, 4] gives (0, 2) and (1, 4).
		return graphOf(0, e0, 1, e1);
	}
	default:
		// A graph is not summarised: leaving this form starts from zero, and choosing Graph again
		// does not bring the curve back.
		if(form == Value) return script::Variable(0.f);
		if(form == Random) return script::Variable(vec2(0, 0));
		return pair(script::Variable(0), script::Variable(0));
	}
}

// Must run before the objects shown are deleted or replaced, as the rows' handlers hold plain
// pointers to them. The shared handlers are released before the rows go, because they also point
// at widgets inside those rows.
void ParticleEditor::clearPanel() {
	// Handlers of the rows and of the shared windows point at the objects shown
	onValueEdited.release();
	onValueTypeChosen.release();
	if(valueTypePopup) valueTypePopup->hide();
	// The windows may be showing another editor's property, and then they stay open.
	if(s_windowsOwner == this) {
		if(gradientEditor) gradientEditor->setVisible(false);
		if(graphEditor) graphEditor->setVisible(false);
	}
	if(gui::Widget* properties = window ? window->findWidget("properties") : nullptr) properties->deleteChildren();
}

// The value is put in before the caller binds eventChanged, so filling the box does not count as
// an edit. Null when there is no root or the widget cannot be made.
gui::SpinboxFloat* ParticleEditor::addFloatBox(gui::Widget* row, float value) {
	gui::SpinboxFloat* box = root ? root->createWidget<gui::SpinboxFloat>("spinboxf") : nullptr;
	if(!box) return nullptr;
	box->setAnchor("lr");
	box->setValue(value, false);
	box->setStep(0.1f, 0.01f);
	row->add(box);
	return box;
}

// Replaces the value widgets, which lie between the label at index 0 and the mode button at the
// end. In a row of label, a, b, mode the loop deletes a, then b, and stops at two. On the first
// build only the label is there and nothing is deleted.
void ParticleEditor::buildValueRow(gui::Widget* row, const script::Variable& v, const Setter& set, const Getter& get) {
	while(row->getWidgetCount() > 2) delete row->getWidget(1u);
	switch(getValueType(v)) {
	case Value:
		if(gui::SpinboxFloat* box = addFloatBox(row, v.toFloat())) box->eventChanged.bind([set](gui::SpinboxFloat*, float x) { set(script::Variable(x)); });
		break;
	case Random:
	case Mapped: {
		bool random = getValueType(v) == Random;
		gui::SpinboxFloat* first = addFloatBox(row, random ? v.get("x").toFloat() : v.get(0u).toFloat());
		gui::SpinboxFloat* second = addFloatBox(row, random ? v.get("y").toFloat() : v.get(1u).toFloat());
		// Each handler reads both boxes, so with one missing neither is bound.
		if(!first || !second) break;
		// The first box has no setter of its own: it runs the second's handler, which reads both
		// and writes them as one value.
		first->eventChanged.bind([second](gui::SpinboxFloat*, float) {
			if(second->eventChanged) second->eventChanged(second, second->getValue());
		});
		second->eventChanged.bind([set, first, random](gui::SpinboxFloat* s, float) {
			float a = first->getValue(), b = s->getValue();
			if(random) set(script::Variable(vec2(a, b)));
			else set(pair(script::Variable(a), script::Variable(b)));
		});
		break;
	}
	default:
		if(gui::Button* edit = root ? root->createWidget<gui::Button>("button") : nullptr) {
			edit->setCaption("Edit");
			edit->setAnchor("lr");
			row->add(edit);
			// The setter is bound before the window opens, and the value is fetched at the press,
			// so the window starts from the latest edit and not from the value the row was built
			// with.
			edit->eventPressed.bind([this, set, get](gui::Button*) {
				onValueEdited.bind([set](const script::Variable& g) { set(g); });
				openGraphEditor(get());
			});
		}
	}
	// The new widgets were added behind the mode button; it goes back to the last place, where the
	// loop above expects it at the next rebuild.
	if(gui::Widget* mode = row->findWidget("mode")) mode->raise();
}

// Goes through the same handlers as typing does, so setters and edit marks run as usual. The
// recovering flag stays up throughout, shared windows included, and is lowered at the end so that
// later edits update the renderers again.
void ParticleEditor::applyTypedText(bool forRecovery) {
	recovering = forRecovery;
	// Each box applies only what differs: a string box text that is not the property's, a spin box
	// text typed since its value was last applied
	if(gui::Widget* panel = window ? window->findWidget("properties") : nullptr) {
		for(gui::Widget* row: *panel) {
			for(gui::Widget* w: *row) {
				if(gui::Textbox* text = w->cast<gui::Textbox>()) {
					if(text->eventEnter) text->eventEnter(text);
				}
				else if(gui::Spinbox* spin = w->cast<gui::Spinbox>()) spin->commitText(true);
				else if(gui::SpinboxFloat* spin = w->cast<gui::SpinboxFloat>()) spin->commitText(true);
			}
		}
	}
	applyTypedWindowText();
	recovering = false;
}

// Builds the rows from the definition's property list. Handlers keep pointers to the object and to
// entries of that list, so both must outlive the panel and the list must not be changed while it
// shows.
template<class T> void ParticleEditor::createPropertiesPanel(const particle::Definition<T>* definition, T* object) {
	gui::Widget* panel = window ? window->findWidget("properties") : nullptr;
	if(!panel || !root) return;
	clearPanel();
	// Layout waits until the label widths are settled at the end.
	panel->pauseLayout();
	if(gui::Label* title = root->createWidget<gui::Label>("label")) {
		title->setCaption(definition ? definition->name : "");
		title->setColour(0xffff00, 1.f);
		title->setFontSize(18);
		title->setAutosize(true);
		panel->add(title);
	}
	typedef typename particle::Definition<T>::Property Property;
	std::vector<const particle::Definition<T>*> chain;
	// Walks from the object's own definition to its bases, putting each in front, so inherited
	// properties come first. Without an object the chain stays empty and only the title shows.
	for(const particle::Definition<T>* d = definition; d && object; d = d->base) chain.insert(chain.begin(), d);
	gui::Layout* layout = nullptr;
	int widest = 0;
	std::vector<gui::Widget*> rows;
	for(const particle::Definition<T>* d: chain) {
		for(const Property& property: d->properties) {
			const Property* p = &property;
			script::Variable v = p->getter(object);
			base::String name = p->name.toString();
			// Keeps the lookup in KIND_NAMES within its eight entries. The switch below uses the
			// kind as given, so an unknown one gets a label and no editing widget.
			int kind = p->kind >= 0 && p->kind <= 7 ? p->kind : 6;
			// The value's texts come from the file: each of its lines is written out as a name is
			base::String value = v.toString(2, false, true, 0);
			std::string shown;
			for(const char* line = value.str() ? value.str() : ""; ; ) {
				const char* end = strchr(line, '\n');
				shown += base::printableName(end ? base::String(line, end - line).str() : line).str();
				if(!end) break;
				shown += '\n';
				line = end + 1;
			}
			base::print("%s %s : %s\n", base::Plain(KIND_NAMES[kind]), base::Name(name), base::Plain(shown.c_str()));

			gui::Widget* row = new gui::Widget(Rect(0, 0, 10, 10), nullptr);
			row->setAnchor("lr");
			row->setAutosize(true);
			// One layout object serves all rows.
			if(!layout) layout = new gui::HorizontalLayout(0, 0);
			row->setLayout(layout);
			panel->add(row);
			rows.push_back(row);
			if(gui::Label* label = root->createWidget<gui::Label>("label")) {
				label->setCaption(name.str());
				label->setAutosize(true);
				row->add(label);
				if(label->getSize().x > widest) widest = label->getSize().x;
			}

			// The common way for an edit to reach the object: write the property, then report it
			// through edited().
			Setter set;
			set.bind([this, p, object](const script::Variable& value) {
				p->setter(object, value);
				edited();
			});
			switch(p->kind) {
			case particle::PROPERTY_INT:
				if(gui::Spinbox* box = root->createWidget<gui::Spinbox>("spinbox")) {
					box->setRange(0, 1000000);
					box->setAnchor("lr");
					box->setValue(v.toInt(), false);
					box->eventChanged.bind([set](gui::Spinbox*, int n) { set(script::Variable(n)); });
					row->add(box);
				}
				break;
			case particle::PROPERTY_FLOAT:
				if(gui::SpinboxFloat* box = root->createWidget<gui::SpinboxFloat>("spinboxf")) {
					box->setAnchor("lr");
					box->setValue(v.toFloat(), false);
					box->eventChanged.bind([set](gui::SpinboxFloat*, float x) { set(script::Variable(x)); });
					row->add(box);
				}
				break;
			case particle::PROPERTY_BOOL:
				if(gui::Checkbox* box = root->createWidget<gui::Checkbox>("checkbox")) {
					box->setSelected(v.toBool());
					// This property is recognised by its name. Its handler does not use the shared
					// setter because the running instances are restarted between the write and
					// edited().
					bool start = name == "start";
					box->eventChanged.bind([this, p, object, start](gui::Button* b) {
						p->setter(object, script::Variable(b->isSelected()));
						if(start) restartInstances();
						edited();
					});
					row->add(box);
				}
				break;
			case particle::PROPERTY_VEC3: {
				gui::SpinboxFloat* boxes[3] = {};
				const char* members[3] = {"x", "y", "z"};
				for(int i = 0; i < 3; ++i) boxes[i] = addFloatBox(row, v.get(members[i]).toFloat());
				if(!boxes[0] || !boxes[1] || !boxes[2]) break;
				for(gui::SpinboxFloat* box: boxes) {
					// The array is captured by copy, so the handler keeps its own three pointers
					// after this block ends. Changing one box writes the whole vector.
					box->eventChanged.bind([set, boxes](gui::SpinboxFloat*, float) {
						set(script::Variable(vec3(boxes[0]->getValue(), boxes[1]->getValue(), boxes[2]->getValue())));
					});
				}
				break;
			}
			case particle::PROPERTY_STRING:
				if(gui::Textbox* box = root->createWidget<gui::Textbox>("editbox")) {
					box->setAnchor("lr");
					box->setText(v.isString() ? v.getString() : "");
					// Leaving the box counts as Return. After a real Return the focus loss finds
					// the text equal to the property and does nothing.
					box->eventLostFocus.bind([](gui::Widget* w) {
						gui::Textbox* t = static_cast<gui::Textbox*>(w);
						if(t->eventEnter) t->eventEnter(t);
					});
					box->eventEnter.bind([this, set, object, p](gui::Textbox* t) {
						// The text as it was (left as it is, or given back by Escape) is no edit, nor
						// an empty box for a name not set
						const char* text = t->getText() ? t->getText() : "";
						// Read afresh, since the property may have changed since the row was
						// built.
						script::Variable now = p->getter(object);
						if(strcmp(now.isString() ? now.getString() : "", text) == 0) return;
						set(script::Variable(text));
						// Ending on a signal, nothing more is drawn: the renderer loads nothing
						if constexpr(std::is_same<T, particle::RenderData>::value) {
							if(!recovering) updateRendererInstances(manager, object);
						}
						else (void)this;	// only a renderer's boxes need the panel
					});
					row->add(box);
				}
				break;
			case particle::PROPERTY_GRADIENT: {
				GradientBox* box = new GradientBox(Rect(0, 0, 10, 10), nullptr);
				box->setAnchor("lr");
				box->setGradient(particle::toGradient(v));
				box->updateRange();
				row->add(box);
				box->eventMouseUp.bind([this, set, box](gui::Widget*, const Point&, int) {
					// Each change made in the window first redraws this row's box and is then
					// written to the property.
					onValueEdited.bind([set, box](const script::Variable& g) {
						box->setGradient(particle::toGradient(g));
						box->updateRange();
						set(g);
					});
					openGradientEditor(box);
				});
				break;
			}
			case particle::PROPERTY_VALUE: {
				Getter get;
				// Reads the property at each call, so the Edit button and a change of form start
				// from its present value.
				get.bind([p, object]() { return p->getter(object); });
				buildValueRow(row, v, set, get);
				if(gui::Button* mode = root->createWidget<gui::Button>("button", "mode")) {
					mode->setCaption(FORM_CAPTIONS[getValueType(v)]);
					mode->setSize(16, 16);
					row->add(mode);
					mode->eventPressed.bind([this, row, set, get](gui::Button* button) {
						// The choice is bound to the row whose button was pressed. The row is
						// rebuilt from the converted value, and that same value is then written,
						// so what it shows and what the object holds agree.
						onValueTypeChosen.bind([this, row, set, get, button](ValueType form) {
							button->setCaption(FORM_CAPTIONS[form]);
							script::Variable converted = convertValue(form, get());
							buildValueRow(row, converted, set, get);
							set(converted);
						});
						valueTypePopup->popup(button, 1);
					});
				}
				break;
			}
			default: break;	// enums show their name only
			}
		}
	}
	// Gives the labels one width so that the value widgets line up: with labels 40 and 62 wide,
	// both become 70. Autosize goes off first, or it could undo the width.
	for(gui::Widget* row: rows) {
		if(gui::Widget* label = row->getWidgetCount() ? row->getWidget(0u) : nullptr) {
			label->setAutosize(false);
			label->setSize(widest + 8, label->getSize().y);
		}
	}
	panel->resumeLayout(true);
}

// The template's body is visible in this source file alone, so each object type used elsewhere
// needs its instantiation here; without it the program does not link.
template void ParticleEditor::createPropertiesPanel(const particle::Definition<particle::Emitter>*, particle::Emitter*);
template void ParticleEditor::createPropertiesPanel(const particle::Definition<particle::Affector>*, particle::Affector*);
template void ParticleEditor::createPropertiesPanel(const particle::Definition<particle::RenderData>*, particle::RenderData*);
template void ParticleEditor::createPropertiesPanel(const particle::Definition<particle::Event>*, particle::Event*);

}
