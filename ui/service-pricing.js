'use strict';

// A service's price for a chosen length, and the appointment form's price
// field kept in step with its service.

const { servicePriceForDuration, refreshAppointmentPricing } = (() => {
  const CALCULATED_TITLE = 'Calculated from the service duration and reference rate.';

  // A number, or a form field's text of one; not-a-number otherwise.
  function numberOf(value) {
    if (typeof value === 'number') return value;
    return typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  }

  // Priced in hundredths; the machine epsilon lifts a product that lands a
  // hair below a half (1.005 is 1.00499...) to the half it stands for.
  function servicePriceForDuration(service, minutes) {
    if (service?.pricingMode !== 'duration') return Number(service?.price);
    const length = numberOf(minutes);
    const baseDuration = numberOf(service.baseDuration);
    const basePrice = numberOf(service.basePrice);
    if (!(Number.isFinite(length) && length > 0) || !(Number.isFinite(baseDuration) && baseDuration > 0)
      || !(Number.isFinite(basePrice) && basePrice >= 0)) return NaN;
    return Math.round((length / baseDuration * basePrice + Number.EPSILON) * 100) / 100;
  }

  // The help line under the price field, made the first time it is needed.
  function rateHint(form, priceField) {
    let hint = form.querySelector('.rate-hint');
    if (!hint) {
      hint = document.createElement('p');
      hint.className = 'field-hint rate-hint';
      hint.setAttribute('aria-live', 'polite');
      priceField.after(hint);
    }
    return hint;
  }

  function refreshAppointmentPricing(recalculate = false) {
    const form = document.getElementById('appointment-form');
    const field = (name) => form?.elements.namedItem(name);
    const [serviceField, durationField, priceField] = ['service', 'duration', 'price'].map(field);
    if (!serviceField || !durationField || !priceField) return;
    const data = workspaceDocument();
    const service = (data.services ?? []).find((candidate) => candidate.name === serviceField.value);
    const byDuration = service?.pricingMode === 'duration';
    priceField.readOnly = byDuration;
    priceField.title = byDuration ? CALCULATED_TITLE : '';
    const hint = rateHint(form, priceField);
    const rate = byDuration ? `${data.settings?.currency} ${service.basePrice} per ${service.baseDuration} min.` : '';
    hint.textContent = rate && `${rate} Change duration to recalculate the price.`;
    hint.hidden = !byDuration;
    if (recalculate && byDuration) {
      const price = servicePriceForDuration(service, durationField.value);
      priceField.value = Number.isNaN(price) ? '' : price.toFixed(2);
    }
  }

  return { servicePriceForDuration, refreshAppointmentPricing };
})();
