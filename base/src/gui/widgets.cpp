/*
 * Passes the toolkit's widget classes to Root in one call, with one registerWidget instantiation
 * per class.
 */
#include <base/gui/widgets.h>
#include <base/gui/root.h>
#include <base/gui/listbox.h>
#include <base/gui/table.h>
#include <base/gui/treeview.h>

namespace gui {

// A new widget class needs its header included above and its own line here, since nothing in this
// function finds classes by itself; a class left out is simply not registered by this call.
void registerToolkitWidgets() {
	Root::registerWidget<Icon>();
	Root::registerWidget<Image>();
	Root::registerWidget<Label>();
	Root::registerWidget<Button>();
	Root::registerWidget<Checkbox>();
	Root::registerWidget<DragHandle>();
	Root::registerWidget<ProgressBar>();
	Root::registerWidget<Scrollbar>();
	Root::registerWidget<Scrollpane>();
	Root::registerWidget<Window>();
	Root::registerWidget<Popup>();
	Root::registerWidget<ScaleBox>();
	Root::registerWidget<Textbox>();
	Root::registerWidget<Spinbox>();
	Root::registerWidget<SpinboxFloat>();
	Root::registerWidget<TabbedPane>();
	Root::registerWidget<CollapsePane>();
	Root::registerWidget<SplitPane>();
	Root::registerWidget<ColourPicker>();
	Root::registerWidget<Listbox>();
	Root::registerWidget<Combobox>();
	Root::registerWidget<Table>();
	Root::registerWidget<TreeView>();
}

}
