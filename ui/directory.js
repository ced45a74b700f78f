'use strict';

// The load normalisation of the booking document. (Placeholder.)

function normalizeDirectory(data) {
  data.roles ??= ['Owner', 'Manager', 'Employee'];
  data.roleColors ??= {};
  data.waitlist ??= [];
}
