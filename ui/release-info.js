'use strict';

// The installed version that the start-up screens show. It must stay equal to
// the product version the program is built with; a page test compares them.
const installedAppVersion = '1.0.0';
