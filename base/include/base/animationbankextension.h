#pragma once

#include <base/modelextension.h>

namespace base { class AnimationBank; }

/// A model's animation bank, built at run time and shared by everything that animates the model.
class AnimationBankExtension : public base::ModelExtension {
public:
	/// Takes ownership of the bank.
	explicit AnimationBankExtension(base::AnimationBank* bank) : m_bank(bank) {}
	AnimationBankExtension(const AnimationBankExtension&) = delete;
	AnimationBankExtension& operator=(const AnimationBankExtension&) = delete;
	~AnimationBankExtension();

	static int staticTypeId() { return 0; }
	int getTypeId() const override { return staticTypeId(); }

	base::AnimationBank* getBank() const { return m_bank; }

private:
	base::AnimationBank* m_bank;
};

/// How a model uses one of its animations: mode 1 plays it first, mode 2 flags it in the bank.
/// No model reader makes these; game code may attach them.
class AnimationInfoExtension : public base::ModelExtension {
public:
	AnimationInfoExtension(const char* animation, int mode);

	static int staticTypeId() { return 1; }
	int getTypeId() const override { return staticTypeId(); }

	const char* getName() const { return m_name; }
	int getMode() const { return m_mode; }

private:
	char m_name[64];
	int m_mode;
};
