/*
 * Holds one on/off state and passes each change to both the debug geometry and the console, so the
 * two switch together. command() reads the typed word and leaves the change to set().
 */
#include "debugswitch.h"
#include <base/print.h>
#include "spawner.h"
#include <base/console.h>
#include <base/debuggeometry.h>
#include <cstdio>
#include <cstring>

DebugSwitch::DebugSwitch(Console* console) : m_console(console), m_on(false) {
	// Passes "off" on to both services, which setting m_on alone would not do.
	if(m_console) m_console->addDebugPrefix(Spawner::REPORT);
	set(false);
}

void DebugSwitch::set(bool on) {
	m_on = on;
	if(DebugGeometryManager* manager = DebugGeometryManager::getInstance()) manager->setVisible(on);
	if(m_console) m_console->setDebugOutput(on);
}

void DebugSwitch::command(const char* text) {
	const char* word = text ? text : "";
	while(*word == ' ' || *word == '\t') ++word;
	// Trailing blanks are only left out of the length, so the comparisons below need it too: "on "
	// counts 2 and matches, "once" counts 4 and prints the usage.
	size_t length = strlen(word);
	while(length > 0 && (word[length - 1] == ' ' || word[length - 1] == '\t')) --length;
	if(length == 0) set(!m_on);
	else if(length == 2 && strncmp(word, "on", 2) == 0) set(true);
	else if(length == 3 && strncmp(word, "off", 3) == 0) set(false);
	else {
		base::print("%s\n", base::Plain(USAGE));
		return;
	}
	base::print("Debug lines and reports %s\n", base::Plain(m_on ? "on" : "off"));
}
