'use strict';

// PLACEHOLDER (rules helper): the rule object BookingModel: overlap, required
// details and value ranges, and the shop's opening hours.

const BookingModel = {
  conflict: () => false,
  validate: () => '',
  validateHours: () => '',
};
