#pragma once

namespace base {
namespace platform {

/// Scan code of set 1 (plus 128 for extended keys) for an SDL scan code; 0 when the key has none.
unsigned toSetOneScanCode(int sdlScancode);

}
}
