'use strict';

// The guided tour of the sidebar: a spotlight on one button at a time, a
// pointer and a card that says what the button is for. It never changes a
// record; whether an owner has seen it is remembered on this device.

const dashboardTourSteps = Object.freeze([]);
const dashboardTourSeen = new Set();
let dashboardTourKey = '';
let dashboardTourIndex = -1;
let dashboardTourSession = 0;
let dashboardTourTarget = null;
let dashboardTourFocus = null;
let dashboardTourFrame = 0;

const {
  prepareWorkspaceTour, maybeStartDashboardTour, startDashboardTour, stopDashboardTour, showDashboardTourStep,
  positionDashboardTour, scheduleDashboardTourPosition, dashboardGuideSettings,
} = (() => {
  const prepareWorkspaceTour = () => {};
  const maybeStartDashboardTour = () => {};
  const startDashboardTour = () => {};
  const stopDashboardTour = () => {};
  const showDashboardTourStep = () => {};
  const positionDashboardTour = () => {};
  const scheduleDashboardTourPosition = () => {};
  const dashboardGuideSettings = () => '';
  return {
    prepareWorkspaceTour, maybeStartDashboardTour, startDashboardTour, stopDashboardTour, showDashboardTourStep,
    positionDashboardTour, scheduleDashboardTourPosition, dashboardGuideSettings,
  };
})();
