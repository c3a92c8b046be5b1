// What "FixValidated" does with the user's choice: the settings that the selected validation
// groups name are selected, so that the next apply migrates them again.
#ifndef ENGINE_REQUEST_VALIDATION_VALIDATED_SETTINGS_SELECTION_H_
#define ENGINE_REQUEST_VALIDATION_VALIDATED_SETTINGS_SELECTION_H_

class MessageTree;
class SettingsTree;

// Walks the messages in pre-order. A selected group selects the settings node at its path (the
// texts of the group and of its ancestors) and makes it current; a group that is not selected, or
// names no node, leaves no node current. A message selects every child of the current node. The
// tree's states are then recomputed.
void SelectValidatedSettings(MessageTree& messages, SettingsTree& settings);

#endif  // ENGINE_REQUEST_VALIDATION_VALIDATED_SETTINGS_SELECTION_H_
