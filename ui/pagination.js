'use strict';

// Table and card paging. (Placeholder.)

function paginateTables() {}
