'use strict';

// The installed version that the start-up screens show. The build writes the
// project's version (CMakeLists.txt) into the copy it embeds.
const installedAppVersion = '@ORVANE_VERSION@';
