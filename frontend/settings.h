// Every setting the miner takes, in one table: its command-line option and
// short form, its key in the configuration file, its variable in the
// service's environment file, how its value is read and checked, and where
// it goes. The option parser (options.cpp), the configuration reader, writer
// and apply step (config_file.cpp) and the help text's list of further
// options all walk this table; the service wrapper's list is checked against
// it by the unit tests. Main thread only, before any other thread starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "frontend/config_file.h"
#include "frontend/options.h"

namespace frontend {

// Where a value came from, for the messages about it: an option as the user
// wrote it ("--threads", "-t"), or a key of a file read with --config
// ("miner.conf:8: threads"). `strict` is set for a value a user gave
// directly (an option, a --config file): it is checked and refused with a
// message. The wizard's own file (strict false) is taken as it always was:
// numbers clamped without a word.
struct ValueSource {
  std::string name;
  bool strict = true;
  bool in_file = false;  // a key of a file rather than an option
  // The value as the file wrote it, for a message about a key whose record
  // field is a number; empty otherwise.
  std::string text = {};
};

// A text or number field of the saved record.
struct RecordField {
  char* text = nullptr;  // with its width
  size_t size = 0;
  int32_t* number = nullptr;
};

struct Setting {
  const char* option;      // "--url", or null for a key of the file only
  const char* short_name;  // "-o", or null
  bool takes_value;        // false: a flag
  const char* key;         // the configuration key, or null for an option only
  const char* env;         // the service's environment variable, or null
  // One of the twelve keys the wizard asks for: always written, and its
  // value replaces what the command line said. Any other key is written
  // only when set and yields to the command line.
  bool wizard_key;
  // The help text's list of further options: the value's name ("<s>") and
  // what the option does; help null for one the usage lines already name.
  const char* value_name;
  const char* help;
  // The option's value (null for a flag) into the run settings. False when
  // the value is refused; the reason has been said on stderr.
  bool (*from_option)(RunOptions& o, const ValueSource& where, const char* value);
  // The record's field of the key; null for a key kept as text in
  // SavedConfig::more (then its value goes through from_option).
  RecordField (*field)(SavedConfig& cfg);
  // The key's value in the record into the run settings; null: the text
  // through from_option (a flag: when its number is not 0). False: refused.
  bool (*apply)(const SavedConfig& cfg, RunOptions& o, const ValueSource& where);
  // Another name of the option, the one other miners use ("--user"), or null.
  const char* alias = nullptr;
};

// The table, in the order of the file's keys (options are matched by name,
// so their order does not matter).
std::span<const Setting> settings();

// The setting of a configuration key, or null.
const Setting* setting_for_key(const char* key);

// The setting an argument names: its long or short name or its alias
// exactly, or "--name=value" (long name or alias) for one that takes a
// value (*inline_value then points at the value). Null when none does.
const Setting* setting_for_argument(const char* arg, const char** inline_value);

size_t setting_index(const Setting& s);

// A key kept as text: its slot in SavedConfig::more.
char* more_text(SavedConfig& cfg, const Setting& s);
const char* more_text(const SavedConfig& cfg, const Setting& s);

// The key's line as the writer writes it ("port=3333"), or empty when the
// key is left out (a key other than the twelve that is not set).
std::string key_line(const SavedConfig& cfg, const Setting& s);

// Stores a key's value into the record as the reader does: a text field
// replaced whole and cut to its width, a number as its decimal prefix.
void store_key(SavedConfig& cfg, const Setting& s, const char* value);

// The key's value from the record into the run settings (see Setting::apply).
bool apply_key(const SavedConfig& cfg, const Setting& s, RunOptions& o, const ValueSource& where);

// The settings the last parse_run_options found on the command line: the
// wizard's keys other than its own twelve do not replace them.
const SettingSet& command_line_settings();
void set_command_line_settings(const SettingSet& given);

// The checked readers the table uses, shared by options and keys.
// A port number in 1..65535 ("99999" and "0" are refused). On refusal, the
// line "error: <where> <text>: port <port> is not in 1-65535".
bool check_port(const ValueSource& where, const char* text, const char* port);
// A thread count brought into 1..256, saying so when it had to be.
int read_thread_count(const ValueSource& where, const char* value);

// The help text's list of further options, one line each, after a blank
// line and its heading.
std::string further_options_help();
// One line of that list: "  --api <ip:port>   what it does".
std::string help_line(const std::string& left, const std::string& right);

}  // namespace frontend
