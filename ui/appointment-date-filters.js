'use strict';

// The Appointments page's date range: From and To keep their order (moving
// one past the other brings the other along), "Today" narrows the list to
// today and "Clear filters" lifts every filter. A typed date is taken as
// typed-date-fields.js says.

(() => {
  followDateField('appointment-date-from', {
    inForce: () => appointmentDateFrom,
    optional: true,
    take(value) {
      const pushed = value && appointmentDateTo && value > appointmentDateTo;
      setAppointmentDateRange(value, pushed ? value : appointmentDateTo);
      render();
    },
  });

  followDateField('appointment-date-to', {
    inForce: () => appointmentDateTo,
    optional: true,
    take(value) {
      const pushed = value && appointmentDateFrom && value < appointmentDateFrom;
      setAppointmentDateRange(pushed ? value : appointmentDateFrom, value);
      render();
    },
  });

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    if (event.target.closest('[data-appointment-today]')) {
      const day = dateKey();
      setAppointmentDateRange(day, day);
      render();
    } else if (event.target.closest('[data-clear-appointment-filters]')) {
      clearAppointmentFilters();
      render();
    }
  });
})();
