'use strict';

// The header's "Shortcuts" button and the dialog that lists the keyboard
// shortcuts.

const shortcutsDialog = null;
const topActions = document.querySelector('.header-right');
