'use strict';

// The Appointments page's date range: From and To keep their order (moving
// one past the other brings the other along), "Today" narrows the list to
// today and "Clear filters" lifts every filter. The page is rebuilt after each
// change.

(() => {
  const DATE_FORM = /^\d{4}-\d{2}-\d{2}$/;

  function changeDate(field) {
    const value = field.value;
    const isFrom = field.id === 'appointment-date-from';
    if (value && !DATE_FORM.test(value)) {
      // Not a date: the field goes back to the range that is in force.
      field.value = isFrom ? appointmentDateFrom : appointmentDateTo;
      return;
    }
    if (isFrom) {
      const pushed = value && appointmentDateTo && value > appointmentDateTo;
      setAppointmentDateRange(value, pushed ? value : appointmentDateTo);
    } else {
      const pushed = value && appointmentDateFrom && value < appointmentDateFrom;
      setAppointmentDateRange(pushed ? value : appointmentDateFrom, value);
    }
    render();
  }

  document.addEventListener('change', (event) => {
    const field = event.target;
    if (!(field instanceof HTMLInputElement)) return;
    if (field.id === 'appointment-date-from' || field.id === 'appointment-date-to') changeDate(field);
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
