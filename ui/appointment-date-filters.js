'use strict';

// PLACEHOLDER (list helper): the Appointments page's date range filter.

(() => {})();
