// The language of the whole run: true for English texts, false for Chinese (the
// default). Written once at start-up before any window or worker exists.
#pragma once

extern bool g_isEnglish;

/// Reads the language setting; only the exact value "en" selects English, and every
/// doubt (no key, no value, a value over 64 bytes, any error) selects Chinese.
bool ReadLanguageSetting();
