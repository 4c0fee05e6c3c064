/*
 * Shows one of the renderer's images as a widget, stored as an index with -1 for none. A name is
 * first searched among the images the renderer has and loaded only if it is not found.
 */
#include <base/gui/image.h>
#include <base/math.h>
#include <base/gui/root.h>
#include <base/gui/skin.h>
#include <base/gui/renderer.h>
#include <cstdlib>

namespace gui {

// Defined with the icon widget and declared here by hand, so both signatures must stay the same.
Point fitNaturalSize(const Widget* w, const Point& natural);

namespace {
int findOrLoad(Root* root, const char* name) {
	Renderer* renderer = root ? root->getRenderer() : nullptr;
	if(!renderer || !name) return -1;
	int image = renderer->findImage(name);
	return image >= 0 ? image : renderer->loadImage(name);
}
}

Image::Image(const Rect& rect, Skin* skin) : Widget(rect, skin), m_image(-1), m_angle(0) {
	m_flags |= INHERIT_STATE;
}

void Image::setImage(const char* name) {
	// The name is resolved through the widget's root, so without a root the image becomes -1.
	setImage(findOrLoad(m_root, name));
}

void Image::setImage(int index) {
	m_image = index;
	updateAutosize();
}

void Image::setAngle(float radians) {
	m_angle = radians;
	updateAutosize();
}

void Image::draw() {
	if(!isVisible()) return;
	Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(renderer) {
		Rect rect = m_rect;
		if(m_skin) {
			const Point& offset = m_skin->getState(getState()).textPos;
			rect.x += offset.x;
			rect.y += offset.y;
		}
		// The colour is split for the renderer: 0x80ff0000 becomes 0xff0000 with alpha 128 / 255,
		// about 0.5.
		renderer->drawImage(m_image, rect, m_angle, m_colour & 0xffffff, (m_colour >> 24) / 255.f);
	}
	if(!m_children.empty()) drawChildren();
}

Point Image::getPreferredSize() const {
	if(!isAutosize() || m_image < 0 || !m_root || !m_root->getRenderer()) return getSize();
	return fitNaturalSize(this, m_root->getRenderer()->getImageSize(m_image));
}

void Image::onAdded() {
	// Before this there may have been no renderer to ask for the image size, so the size is worked
	// out again.
	updateAutosize();
}

void Image::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	if(const char* v = properties.value("angle")) m_angle = (float)atof(v) * DEGREES;
	if(const char* v = properties.value("image")) setImage(findOrLoad(root, v));
}

void Image::copyData(const Widget* source) {
	if(const Image* image = source->cast<Image>()) {
		m_image = image->m_image;
		m_angle = image->m_angle;
	}
}

}
