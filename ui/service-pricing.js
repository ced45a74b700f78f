'use strict';

// PLACEHOLDER (rules helper): a service's price for a chosen length, and the
// appointment form's price field kept in step with its service.

function servicePriceForDuration(service) {
  return Number(service?.price);
}

function refreshAppointmentPricing() {}
