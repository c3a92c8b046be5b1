// While a scope made with its flag set lives, the shortcut formats delete a shortcut they have
// just applied whose target does not exist on the machine. Scopes nest through one process-wide
// count.
#ifndef ENGINE_FILES_SKIP_BAD_SHORTCUTS_SCOPE_H_
#define ENGINE_FILES_SKIP_BAD_SHORTCUTS_SCOPE_H_

class SkipBadShortcutsScope {
 public:
  explicit SkipBadShortcutsScope(bool skip);
  SkipBadShortcutsScope(const SkipBadShortcutsScope&) = delete;
  SkipBadShortcutsScope& operator=(const SkipBadShortcutsScope&) = delete;
  ~SkipBadShortcutsScope();

  // Some scope with its flag set is alive.
  static bool IsSkipping();

 private:
  bool skip_;
};

#endif  // ENGINE_FILES_SKIP_BAD_SHORTCUTS_SCOPE_H_
