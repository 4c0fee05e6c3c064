/*
 * Shows its content enlarged or reduced by one factor while that content is laid out in unscaled
 * units. An inner client widget is sized to the box divided by the scale; updateTransform
 * multiplies the scale into the matrix, and getWidgetAt divides pointer positions by it. When
 * m_client is the box itself there is no separate client, and the size code skips it.
 */
#include <base/gui/scalebox.h>
#include <cstdio>
#include <cstdlib>

namespace gui {

ScaleBox::ScaleBox(const Rect& rect, Skin* skin) : Widget(rect, skin), m_scale(1) {
	Widget* client = new Widget(Rect(0, 0, rect.width, rect.height), nullptr);
	client->pauseLayout();
	client->setTangible(2);
	client->setName("_client");
	client->setTemplateWidget();
	add(client, 0u);
	m_client = client;
}

void ScaleBox::copyData(const Widget* source) {
	// The copied client already has the scaled size
	if(const ScaleBox* box = source->cast<ScaleBox>()) m_scale = box->m_scale;
	// A clone brings the source's client among its copied parts: the one made here goes
	if(m_children.size() < 2 || m_children[0] != m_client) return;
	Widget* own = m_client;
	// Pointing at the box first means size updates during the removal do not reach the widget
	// being taken out.
	m_client = this;
	const int parts = m_templateCount;
	remove(own);
	m_templateCount = parts;
	delete own;
}

void ScaleBox::setScale(float scale) {
	// Written as a negation so that NaN is refused along with zero and negatives.
	if(!(scale > 0)) {
		printf("Error: Invalid scale %g\n", scale);
		return;
	}
	m_scale = scale;
	// At scale 2 a box 200 wide gives its client 100 units.
	if(m_client != this) m_client->setSize((int)(m_rect.width / scale), (int)(m_rect.height / scale));
	updateAutosize();
	updateTransform();
}

void ScaleBox::setSize(int w, int h) {
	Widget::setSize(w, h);
	if(m_client != this) m_client->setSize((int)(w / m_scale), (int)(h / m_scale));
}

void ScaleBox::setPosition(int x, int y) {
	Widget::setPosition(x, y);
	updateTransform();
}

Point ScaleBox::getPreferredSize() const {
	return getSize();
}

void ScaleBox::updateAutosize() {
	if(m_client == this) return;
	m_client->setAutosize(isAutosize());
	if(!isAutosize()) return;
	Point size = m_client->getPreferredSize();
	resizeAnchored(Point((int)(size.x * m_scale), (int)(size.y * m_scale)));
}

void ScaleBox::updateTransform() {
	if(!m_parent) return;
	const Transform2D& p = m_parent->getTransform();
	m_transform = p;
	// The offset uses the parent's matrix before the scale is applied, so scaling does not move
	// the box's corner.
	m_transform.tx = p.transformX((float)m_rect.x, (float)m_rect.y);
	m_transform.ty = p.transformY((float)m_rect.x, (float)m_rect.y);
	m_transform.m0 *= m_scale;
	m_transform.m1 *= m_scale;
	m_transform.m2 *= m_scale;
	m_transform.m3 *= m_scale;
	for(Widget* child : m_children) child->updateTransform();
}

Widget* ScaleBox::getWidgetAt(const Point& p, int type, bool intangible, bool templates, bool checkBounds) {
	if(checkBounds && (p.x < 0 || p.y < 0 || p.x > m_rect.width || p.y > m_rect.height)) return nullptr;
	if(!isVisible()) return nullptr;
	Point q((int)(p.x / m_scale), (int)(p.y / m_scale));
	// The bounds were tested above in box units; q is in client units, so testing it against
	// m_rect would mix the two.
	return Widget::getWidgetAt(q, type, intangible, templates, false);
}

void ScaleBox::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	if(const char* v = properties.value("scale")) setScale((float)atof(v));
}

}
