'use strict';

// The sixteen further interface languages, and the few labels every language
// beyond English adds to the shared key table. Loaded before languages.js,
// which checks and builds them.

const additionalLanguageNames = {};
const additionalLanguageRows = {};
const backupSectionLabels = {};
const directionLabels = {};
const employeeLabels = {};
