#pragma once

namespace base {

/// Typed data attached to a model that the engine core does not interpret; kinds tell
/// themselves apart by a fixed identifier.
class ModelExtension {
public:
	virtual ~ModelExtension() {}
	virtual int getTypeId() const = 0;
};

}
