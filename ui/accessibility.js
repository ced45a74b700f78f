'use strict';

// Text size and keyboard shortcuts: the device's text scale (the style sheets
// multiply every font size by --text-scale), the shortcut keys, their hints
// in the sidebar, and the "Text size & shortcuts" panel of Settings.

const sidebarShortcuts = {};
let interfaceScale = 100;
let shortcutsEnabled = true;

const {
  setInterfaceScale, sidebarShortcutAttributes, updateSidebarShortcutHints, accessibilitySettings, shortcutList,
} = (() => {
  function setInterfaceScale() {}
  function sidebarShortcutAttributes() {
    return '';
  }
  function updateSidebarShortcutHints() {}
  function accessibilitySettings() {
    return '';
  }
  // The shortcut rows as markup; the panel and the dialog name the first two rows differently.
  function shortcutList() {
    return '';
  }
  return { setInterfaceScale, sidebarShortcutAttributes, updateSidebarShortcutHints, accessibilitySettings, shortcutList };
})();
