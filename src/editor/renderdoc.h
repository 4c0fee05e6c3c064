#pragma once

#include "editor/editorcomponent.h"

namespace editor {

/// Frame capture is not part of this build; the tool only says so
class RenderDoc : public EditorComponent {
	public:
	void initialise() override;
};

}
