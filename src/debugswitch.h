#pragma once

class Console;

/// The console's "debug" command: the debug lines over the sea and the game's routine report lines in
/// the console, both off as the game starts. The lines' switch is the debug-geometry service's
/// visibility; report lines always reach standard output.
class DebugSwitch {
	public:
	static constexpr const char* USAGE = "Usage: debug [on|off]; without a word it switches";

	/// Registers the report prefixes with the console and switches debug off
	explicit DebugSwitch(Console* console);
	void set(bool on);
	bool isOn() const { return m_on; }
	/// "on", "off" or nothing (switches); anything else prints the usage
	void command(const char* text);

	private:
	Console* m_console;
	bool m_on;
};
