// Seen only by the rule targets (see cmake/KovraModule.cmake): a rule that
// reaches a window does not build. Widgets, printers and viewers belong to the
// folder's _ui target.
#error "Rules never reach a window: QtWidgets is for the _ui side"
