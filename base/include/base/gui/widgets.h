#pragma once
// The toolkit's widget classes

#include <base/gui/widget.h>
#include <base/gui/label.h>
#include <base/gui/icon.h>
#include <base/gui/image.h>
#include <base/gui/button.h>
#include <base/gui/window.h>
#include <base/gui/popup.h>
#include <base/gui/draghandle.h>
#include <base/gui/progressbar.h>
#include <base/gui/scalebox.h>
#include <base/gui/scrollbar.h>
#include <base/gui/textbox.h>
#include <base/gui/spinbox.h>
#include <base/gui/panes.h>
#include <base/gui/colourpicker.h>

namespace gui {

/// Enters the toolkit's classes in the widget registry; the first root does it
void registerToolkitWidgets();

}
