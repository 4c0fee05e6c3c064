/*
 * Deletes the bank an extension holds, and stores an animation's name and mode in another.
 */
#include <base/animationbankextension.h>
#include <base/animationbank.h>
#include <cstring>

AnimationBankExtension::~AnimationBankExtension() {
	delete m_bank;
}

AnimationInfoExtension::AnimationInfoExtension(const char* animation, int mode) : m_mode(mode) {
	// strncpy adds no terminator when the name fills the buffer, so the last byte is set
	// separately.
	strncpy(m_name, animation ? animation : "", sizeof(m_name) - 1);
	m_name[sizeof(m_name) - 1] = 0;
}
